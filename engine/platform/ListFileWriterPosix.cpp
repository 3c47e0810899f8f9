// ListFileWriter on POSIX systems (see engine/files/ListFileWriter.h): the
// target's exclusive locks of each family (PosixFiles.h) taken first, the new
// content written to a file beside it, flushed and renamed over it.

#include "engine/files/ListFileWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/ListFileReader.h"
#include "engine/platform/PosixFiles.h"

namespace tarvex {

using posix::createFailure;
using posix::Descriptor;
using posix::folderOf;
using posix::writeFailure;

namespace {

// 0 or the error number.
int writeAll(int fd, const char* data, std::size_t size) {
  constexpr std::size_t kMaxWrite = std::size_t{1} << 30;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, std::min(size, kMaxWrite));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// A hidden name beside the target: ".name.tarvex-" in the same folder.
std::string hiddenNameBeside(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + ".tarvex-";
}

// A hidden name beside the target that no file has yet, most likely.
std::string temporaryName(const std::string& target) {
  static std::atomic<std::uint64_t> serial{0};
  const std::uint64_t stamp = static_cast<std::uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t mix = stamp ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ (serial++ * 0x9e3779b97f4a7c15ull);
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 8; ++i, mix /= 36) suffix += digits[mix % 36];
  return hiddenNameBeside(target) + suffix;
}

// The process's file-creation mask, read without changing it where the
// system tells it (umask() itself sets it, racing other threads' creates).
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The new content on its way to the target. Where the system allows, the
// file has no name until it is complete, so a crash leaves nothing behind;
// otherwise it has a hidden name beside the target. Gone when the object
// goes unless it was renamed over the target.
class TemporaryFile {
 public:
  // 0 or the error number.
  int create(const std::string& target, mode_t mode) {
    target_ = target;
#ifdef O_TMPFILE
    // Naming it later goes through /proc/self/fd.
    if (::access("/proc/self/fd", X_OK) == 0) {
      const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_ = fd;
        return 0;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
#endif
    // Named at once, uniquely, by the system; it makes the file 0600, so
    // the bits a plain create would give follow.
    std::string name = hiddenNameBeside(target) + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    fd_ = fd;
    name_ = std::move(name);
    ::fchmod(fd_, mode & ~processUmask());
    return 0;
  }

  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return fd_; }

  // Closes the file and renames it over the target: 0 or the error number.
  int closeAndReplaceTarget() {
    if (name_.empty()) {
      // Unnamed: give it a hidden name first. A kill between the two steps
      // is the only way it can be left behind.
      for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
        const std::string name = temporaryName(target_);
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          name_ = name;
        } else if (errno != EEXIST) {
          return errno;
        }
      }
      if (name_.empty()) return EEXIST;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errno;
    if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  std::string target_;
  std::string name_;
  int fd_ = -1;
};

// Writing to a FIFO whose reader has gone raises SIGPIPE, which would end the
// whole program; it is held back in this thread, the write reports EPIPE, and
// a SIGPIPE this write caused is taken off again.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~SigpipeHeldBack() {
    if (!wasPending_) {
      const struct timespec now {};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  sigset_t pipe_;
  sigset_t saved_;
  bool wasPending_ = false;
};

}  // namespace

struct ListFileWriter::State {
  std::string path;
  std::string target;
  FileEnv* env = nullptr;
  Descriptor existing;  // the target, locked; or a FIFO or device written directly
  bool direct = false;
  TemporaryFile temporary;
  std::uint64_t written = 0;  // bytes in the temporary file
  std::uint64_t flushed = 0;  // bytes whose writeback has been started
};

ListFileWriter::ListFileWriter() = default;
ListFileWriter::~ListFileWriter() = default;
ListFileWriter::ListFileWriter(ListFileWriter&&) noexcept = default;
ListFileWriter& ListFileWriter::operator=(ListFileWriter&&) noexcept = default;

void ListFileWriter::open(const std::string& path, FileEnv& env, const ListFileReader* reading) {
  state_.reset();
  // "" and "folder/" name no file that could be created.
  if (path.empty()) throw createFailure(path, ENOENT);
  if (path.back() == '/') throw createFailure(path, EISDIR);
  auto state = std::make_unique<State>();
  state->path = path;
  state->env = &env;
  if (const int error = posix::followLinks(path, state->target)) throw createFailure(path, error);
  const std::string& target = state->target;

  // The target's own lock comes first: a file another program holds is left
  // alone. Opening for writing also proves the user may change it. The
  // file this process is reading is held by its own shared lock, which
  // keeps other writers out just as well.
  state->existing = Descriptor(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (state->existing.valid()) {
    if (::fstat(state->existing.get(), &st) != 0) throw createFailure(path, errno);
    const bool ownInput = reading != nullptr && reading->isOpen() && reading->isSameFile(target);
    if (!ownInput) {
      if (const int error = posix::lockWhole(state->existing.get(), true)) throw createFailure(path, error);
    }
    if (!S_ISREG(st.st_mode)) {
      // From here on a slow reader is waited for, as any writer would.
      const int flags = ::fcntl(state->existing.get(), F_GETFL);
      if (flags >= 0) ::fcntl(state->existing.get(), F_SETFL, flags & ~O_NONBLOCK);
      state->direct = true;
      state_ = std::move(state);
      return;
    }
  } else if (errno != ENOENT) {
    // ENXIO: a FIFO without a reader, answered at once.
    throw createFailure(path, errno);
  }

  const mode_t mode = state->existing.valid() ? (st.st_mode & 0777) : 0666;
  TemporaryFile& temporary = state->temporary;
  if (const int error = temporary.create(target, mode)) throw createFailure(path, error);
  if (state->existing.valid()) {
    // The umask may have narrowed the bits; the replaced file's are kept.
    // Its owner too where the system lets us (it does for root).
    ::fchmod(temporary.fd(), mode);
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      if (::fchown(temporary.fd(), st.st_uid, st.st_gid) == 0) ::fchmod(temporary.fd(), mode);
    }
  }
  state_ = std::move(state);
}

void ListFileWriter::write(const char* data, std::size_t size) {
  state_->env->beforeWriting(state_->target);
  if (state_->direct) {
    const SigpipeHeldBack heldBack;
    if (const int error = writeAll(state_->existing.get(), data, size)) throw writeFailure(error);
    return;
  }
  if (const int error = writeAll(state_->temporary.fd(), data, size)) throw writeFailure(error);
  state_->written += size;
#ifdef SYNC_FILE_RANGE_WRITE
  // Starts writing back what a piecewise save has written so far, without
  // waiting for it: the flush at commit then waits only for the last part,
  // instead of for the whole output after the run.
  constexpr std::uint64_t kWritebackBytes = std::uint64_t{4} << 20;
  if (state_->written - state_->flushed >= kWritebackBytes) {
    ::sync_file_range(state_->temporary.fd(), static_cast<off_t>(state_->flushed),
                      static_cast<off_t>(state_->written - state_->flushed), SYNC_FILE_RANGE_WRITE);
    state_->flushed = state_->written;
  }
#endif
}

void ListFileWriter::commit() {
  // Gone whatever happens: a failed commit leaves nothing to retry.
  const std::unique_ptr<State> state = std::move(state_);
  if (state->direct) {
    if (const int error = state->existing.close()) throw writeFailure(error);
    return;
  }
  TemporaryFile& temporary = state->temporary;
  if (::fsync(temporary.fd()) != 0 && errno != EINVAL) throw writeFailure(errno);
  state->env->beforeReplacing(state->target);
  // Fails when the folder went away meanwhile (its files with it), so a
  // result that has nowhere to go is never reported as saved.
  if (const int error = temporary.closeAndReplaceTarget()) throw writeFailure(error);
  // Makes the rename itself last; the content is already in place, so a
  // folder that cannot be flushed is no failure of the save.
  const Descriptor folder(::open(folderOf(state->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
}

}  // namespace tarvex
