#pragma once
// Runs a program as a child process, the way a script would: arguments as
// UTF-8 strings (on Windows handed over as the wide command line), standard
// input empty, standard output and error captured through files in a given
// folder. POSIX: posix_spawn; Windows: CreateProcessW.
// TerminalChild (POSIX only) gives the child a terminal as its standard
// error and can send it SIGINT, as Ctrl+C in a terminal does.
// Used from one test thread.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tarvex::test {

struct ChildOutcome {
  int status = -1;  // the exit status; 128 + the signal for a POSIX child killed by one
  std::string out;
  std::string err;
};

// Extra environment variables for the child, on top of the test's own.
using Environment = std::vector<std::pair<std::string, std::string>>;

ChildOutcome runChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& captureFolder, const Environment& environment = {});

#ifndef _WIN32
class TerminalChild {
 public:
  TerminalChild(const std::string& program, const std::vector<std::string>& args,
                const std::string& captureFolder, const Environment& environment = {});
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // Reads the terminal until `text` has appeared (true) or the child has
  // closed it or the time is up (false).
  bool waitFor(const std::string& text, std::chrono::seconds timeout);
  void interrupt();
  // Waits for the child; `err` is everything it wrote to the terminal.
  ChildOutcome finish();

 private:
  bool readAvailable(int timeoutMs);
  bool exited();

  int master_ = -1;
  int slave_ = -1;
  int pid_ = -1;
  int status_ = -1;
  std::string outPath_;
  std::string terminal_;
};
#endif

}  // namespace tarvex::test
