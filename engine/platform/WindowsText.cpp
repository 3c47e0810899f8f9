/*
 * Each conversion calls the Windows API twice, first with no buffer to learn the length, then to
 * fill a string of that length.
 */
#include "engine/platform/WindowsText.h"

#include <windows.h>

#include <climits>

namespace tarvex::windows {

namespace {

// The API takes int lengths; a plain cast of a larger size could turn negative, and -1 means
// null-terminated text.
int clampedSize(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
  // The API rejects a length of zero, so empty text returns early.
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), clampedSize(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), clampedSize(utf8.size()), wide.data(), n);
  return wide;
}

namespace {

std::string narrowFromWide(std::wstring_view wide, UINT codePage) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(codePage, 0, wide.data(), clampedSize(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), clampedSize(wide.size()), narrow.data(), n, nullptr,
                        nullptr);
  return narrow;
}

}  // namespace

std::string utf8FromWide(std::wstring_view wide) { return narrowFromWide(wide, CP_UTF8); }

// Goes through UTF-16 because Windows converts code pages only to and from wide text.
std::string ansiFromUtf8(std::string_view utf8) { return narrowFromWide(wideFromUtf8(utf8), CP_ACP); }

}  // namespace tarvex::windows
