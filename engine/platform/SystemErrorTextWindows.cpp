#include "engine/platform/SystemErrorText.h"

#include <windows.h>

#include "engine/platform/WindowsText.h"

namespace tarvex {

std::string systemErrorText(int code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0 || text == nullptr) return "";
  std::string utf8 = windows::utf8FromWide(std::wstring_view(text, n));
  ::LocalFree(text);
  // The system's texts end in a full stop and a line break; strerror's in neither.
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
  if (!utf8.empty() && utf8.back() == '.') utf8.pop_back();
  return utf8;
}

int outOfMemoryError() { return ERROR_NOT_ENOUGH_MEMORY; }

}  // namespace tarvex
