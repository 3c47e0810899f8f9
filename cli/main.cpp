// tarvex-cli: the segment filter from the command line. See
// CommandLineRun.h for what one run does.

#include "cli/CommandLineRun.h"
#include "cli/Console.h"

int main(int argc, char** argv) {
  return tarvex::cli::runCommandLine(tarvex::console::arguments(argc, argv));
}
