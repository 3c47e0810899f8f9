#pragma once
// Console: what the command line needs from the system, so that cli/ itself
// stays portable C++. The system calls live in cli/platform/Console*.cpp,
// built into tarvex-cli only.
// - POSIX (platform/ConsolePosix.cpp): the arguments as given, isatty,
//   plain writes.
// - Windows (platform/ConsoleWindows.cpp): the wide command line as UTF-8,
//   so any file name works under any code page; list text in the ANSI code
//   page, as list files hold it; text written to a console as wide
//   characters, to files and pipes as UTF-8 bytes.
// Any thread; one thread at a time per stream.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::console {

// The program's arguments after the program name, as UTF-8 (the engine's
// paths are UTF-8).
std::vector<std::string> arguments(int argc, char** argv);

// An argument that becomes a list entry (a segment typed on the command
// line), in the 8-bit encoding list files use.
std::string listText(const std::string& argument);

// True when the stream is an interactive terminal or console.
bool isTerminal(std::FILE* stream);

// Writes UTF-8 text and flushes.
void write(std::FILE* stream, std::string_view text);

}  // namespace tarvex::console
