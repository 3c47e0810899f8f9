/*
 * The Windows side of the console functions: arguments come in as UTF-8 taken from the wide
 * command line, and text goes out by one of two ways. write asks isConsole about the stream's
 * handle, sends UTF-16 to a real console, and passes the bytes unchanged to a file or pipe.
 */
#include "cli/Console.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "engine/platform/WindowsText.h"

namespace tarvex::console {

namespace {

HANDLE handleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for a handle that is no console, which is how a redirected stream is told
  // apart.
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// argv is in the ANSI code page, which cannot name every file; the wide
// command line can.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(windows::utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return args;
}

std::string listText(const std::string& argument) { return windows::ansiFromUtf8(argument); }

bool isTerminal(std::FILE* stream) { return isConsole(handleOf(stream)); }

void write(std::FILE* stream, std::string_view text) {
  // WriteConsoleW bypasses the stream's buffer, so text still waiting there must go out first or
  // it would appear after this one.
  std::fflush(stream);
  const HANDLE handle = handleOf(stream);
  if (isConsole(handle)) {
    const std::wstring wide = windows::wideFromUtf8(text);
    DWORD written = 0;
    ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace tarvex::console
