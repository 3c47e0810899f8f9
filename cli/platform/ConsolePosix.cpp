#include "cli/Console.h"

#include <unistd.h>

namespace tarvex::console {

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

// File names and arguments are bytes here; list text is taken as it comes.
std::string listText(const std::string& argument) { return argument; }

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace tarvex::console
