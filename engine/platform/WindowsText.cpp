#include "engine/platform/WindowsText.h"

#include <windows.h>

#include <climits>

namespace tarvex::windows {

namespace {

int clampedSize(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), clampedSize(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), clampedSize(utf8.size()), wide.data(), n);
  return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), clampedSize(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), clampedSize(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
  return utf8;
}

std::string ansiFromUtf8(std::string_view utf8) {
  const std::wstring wide = wideFromUtf8(utf8);
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), clampedSize(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), clampedSize(wide.size()), ansi.data(), n, nullptr,
                        nullptr);
  return ansi;
}

}  // namespace tarvex::windows
