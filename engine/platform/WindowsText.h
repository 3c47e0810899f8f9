#pragma once
// Conversions between the engine's UTF-8 strings (paths, messages) and the
// wide strings of the Windows API, plus the system's 8-bit code page that
// list entries are in. Windows platform files only. Pure functions; any
// thread. Invalid input is converted with replacement characters, never
// refused: a path that cannot be named simply is not found.

#include <string>
#include <string_view>

namespace tarvex::windows {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);
// The text in the system's ANSI code page (CP_ACP).
std::string ansiFromUtf8(std::string_view utf8);

}  // namespace tarvex::windows
