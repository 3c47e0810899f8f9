/*
 * Starts children with posix_spawn and turns their wait status into one exit number, with standard
 * output going to a file that is read back after the child has ended. runChild captures standard
 * error in a second file and blocks until the end, while TerminalChild passes the path of a
 * pseudo-terminal to the same spawn and collects what arrives there in terminal_. In
 * TerminalChild, pid_ above zero means a child not yet reaped; exited sets it to -1 and stores the
 * status, which finish and the destructor rely on.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tarvex::test {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An inherited entry gives way to an extra one of the same name. The "=" belongs to the
// comparison, so an extra PATH replaces "PATH=/bin" but leaves "PATHEXT=x" alone.
std::vector<std::string> environmentWith(const Environment& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : extra) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the given strings, which must outlive their use and stay unchanged
// meanwhile. The closing null marks the end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

int spawn(const std::string& program, const std::vector<std::string>& args, const Environment& extra,
          const std::string& outPath, const std::string& errPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The path may be a terminal, hence reading as well as writing, and O_NOCTTY so that opening it
  // does not make it the child's controlling terminal. Without O_TRUNC an old file would keep its
  // tail, which is why runChild unlinks it first.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_RDWR | O_CREAT | O_NOCTTY, 0600);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = environmentWith(extra);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so strerror gets that and not errno. The two
  // pointer lists are temporaries that last until the call is over.
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                   pointersTo(argv).data(), pointersTo(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
  return pid;
}

int waitForExit(int pid) {
  int status = 0;
  // A signal caught by this process can break off the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by SIGINT, signal 2, gives 130, as a shell would report it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildOutcome runChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& captureFolder, const Environment& environment) {
  const std::string outPath = captureFolder + "/child-stdout";
  const std::string errPath = captureFolder + "/child-stderr";
  ::unlink(errPath.c_str());
  ChildOutcome outcome;
  outcome.status = waitForExit(spawn(program, args, environment, outPath, errPath));
  outcome.out = slurp(outPath);
  outcome.err = slurp(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return outcome;
}

TerminalChild::TerminalChild(const std::string& program, const std::vector<std::string>& args,
                             const std::string& captureFolder, const Environment& environment)
    : outPath_(captureFolder + "/child-stdout") {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // Held open here as well, so the terminal stays readable whatever the
  // child has done with its side so far.
  const std::string terminalPath = ::ptsname(master_);
  slave_ = ::open(terminalPath.c_str(), O_RDWR | O_NOCTTY);
  pid_ = spawn(program, args, environment, outPath_, terminalPath);
}

TerminalChild::~TerminalChild() {
  // Only a child not yet reaped is killed: after that its number could belong to another process.
  // The wait keeps it from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitForExit(pid_);
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  ::unlink(outPath_.c_str());
}

// Adds at most one buffer of output to terminal_. False covers a timeout, an error and a closed
// terminal alike, so callers ask exited to tell whether more can come.
bool TerminalChild::readAvailable(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  terminal_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool TerminalChild::exited() {
  if (pid_ <= 0) return true;
  int status = 0;
  // WNOHANG returns at once with 0 while the child runs. A status can be collected only once, so
  // it is stored here for finish.
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  pid_ = -1;
  return true;
}

bool TerminalChild::waitFor(const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Searches everything received so far, so text that came in earlier, or in two pieces, is found
  // too.
  while (terminal_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!readAvailable(20) && exited()) {
      // The child may have written just before it ended; what is still in the terminal is read
      // before the final search.
      while (readAvailable(0)) {
      }
      return terminal_.find(text) != std::string::npos;
    }
  }
  return true;
}

void TerminalChild::interrupt() {
  if (pid_ > 0) ::kill(pid_, SIGINT);
}

ChildOutcome TerminalChild::finish() {
  // Reads on while waiting: a child blocked writing to a full terminal
  // would never end.
  while (!exited()) readAvailable(20);
  // Empties the terminal after the exit, so the last output is not lost from err.
  while (readAvailable(0)) {
  }
  ChildOutcome outcome;
  outcome.status = status_;
  outcome.out = slurp(outPath_);
  outcome.err = terminal_;
  return outcome;
}

}  // namespace tarvex::test
