#pragma once
// Other programs, as the engine meets them: inChild runs a piece of a test
// in a forked child (for process-wide limits such as RLIMIT_FSIZE or
// RLIMIT_AS, the latter set from addressSpaceInUse, or to kill it halfway),
// and LockingProcess is another program holding a file with flock or a
// process-associated fcntl lock, which only a different process can hold
// against us. Plain POSIX. Fork only from a test's own thread while no other
// thread runs.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace tarvex::test {

// The address space this process has mapped now: what RLIMIT_AS counts.
// Linux's /proc/self/statm; 0 where there is none.
inline std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Runs body in a child process and returns the text it returns, or how the
// child ended when it did not return ("killed by signal 14" after the
// watchdog: a hang is a failure, not a test that never ends).
inline std::string inChild(const std::function<std::string()>& body, unsigned watchdogSeconds = 20) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(channel[0]);
    ::alarm(watchdogSeconds);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return text;
}

class LockingProcess {
 public:
  enum Family { Flock, ProcessLock };

  // Starts a child that opens the file, locks it (exclusive or shared) and
  // holds the lock until this object goes.
  LockingProcess(const std::string& path, Family family, bool exclusive) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      ::alarm(120);  // never outlives a test that lost track of it
      const int fd = ::open(path.c_str(), exclusive ? O_RDWR : O_RDONLY);
      bool locked = false;
      if (fd >= 0 && family == Flock) {
        locked = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
      } else if (fd >= 0) {
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        locked = ::fcntl(fd, F_SETLK, &lock) == 0;
      }
      const char answer = locked ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      char ignored;
      while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char answer = 'n';
    while (::read(ready[0], &answer, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    locked_ = answer == 'y';
  }
  ~LockingProcess() {
    if (release_ >= 0) ::close(release_);
    if (pid_ > 0) {
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  LockingProcess(const LockingProcess&) = delete;
  LockingProcess& operator=(const LockingProcess&) = delete;

  // Whether the child took the lock; a test asserts this before relying on it.
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace tarvex::test
