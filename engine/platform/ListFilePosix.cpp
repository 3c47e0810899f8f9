// List file access on POSIX systems (see engine/files/ListFile.h for the contract).
//
// Locks: another program may hold a file with an open-file-description or
// process lock (fcntl) or with flock; the two families do not see each
// other, so a read takes a shared lock of each and a write an exclusive one
// of each, both without waiting. A file system without lock support is no
// reason to refuse a file.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/text/LineSplitter.h"
#include "engine/files/ListFile.h"
#include "engine/files/ListFileReader.h"
#include "engine/files/ListFileWriter.h"
#include "engine/base/Parallel.h"
#include "engine/platform/MemoryCeiling.h"
#include "engine/platform/SystemErrorCause.h"

namespace tarvex {

namespace {

using Cause = EngineError::Cause;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that a failing close can be reported: 0 or the error number.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    // Linux frees the descriptor even when close is interrupted.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

Cause causeOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return Cause::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return Cause::AccessDenied;
    case EAGAIN:
    case ETXTBSY:
    case EBUSY: return Cause::HeldByOther;
    case ENXIO:
    case ENODEV:
    case EISDIR: return Cause::NotRegularFile;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return Cause::DiskFull;
    case ENOMEM: return Cause::OutOfMemory;
    default: return Cause::Unknown;
  }
}

}  // namespace

EngineError::Cause causeOfSystemError(int code) { return causeOf(code); }

namespace {

EngineError openFailure(const std::string& path, int error) {
  return EngineError::cannotOpen(path).because(causeOf(error), error);
}
EngineError createFailure(const std::string& path, int error) {
  return EngineError::cannotCreate(path).because(causeOf(error), error);
}
EngineError writeFailure(int error) {
  return EngineError::streamWrite().because(causeOf(error), error);
}

// 0, or the error number when another open file holds a conflicting lock of
// either family.
int lockWhole(int fd, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return EAGAIN;
    break;
  }
  while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return EWOULDBLOCK;
    break;
  }
  return 0;
}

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

// Whether two looks at files saw the same one: its device and its number
// there.
bool sameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file a path names once symbolic links are followed: a save replaces
// that file and keeps the link. A dangling link names the file to create.
// 0 or the error number.
int followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  return ELOOP;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// Where a read of [from, to) stopped: `to`, or the end of a file that is
// shorter now, or where an error (its number) or a cancel request stopped it.
struct ReadRange {
  std::size_t end;
  int error;
};

ReadRange readRange(int fd, char* data, std::size_t from, std::size_t to, CancelToken cancel,
                    ReadProgress* progress) {
  while (from < to) {
    if (cancel.requested()) return {from, 0};
    const std::size_t want = std::min(to - from, kReadChunk);
    const ssize_t n = ::pread(fd, data + from, want, static_cast<off_t>(from));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {from, errno};
    }
    if (n == 0) break;
    from += static_cast<std::size_t>(n);
    if (progress != nullptr) progress->add(static_cast<std::uint64_t>(n));
  }
  return {from, 0};
}

// Reads [0, size) as readRange does, in one piece per core: a big snapshot
// costs mostly its fresh memory, and on some virtual machines the host
// backs a fresh page only when it is first written; two threads halve that
// wait. The text ends where the first piece ended early.
ReadRange readSpread(int fd, char* data, std::size_t size, CancelToken cancel, ReadProgress* progress) {
  constexpr std::size_t kBytesPerThread = std::size_t{32} << 20;
  constexpr std::size_t kAlign = std::size_t{2} << 20;  // each piece starts on a huge page
  const std::size_t pieces = partsFor(size, kBytesPerThread);
  const std::size_t piece = (size / pieces + kAlign - 1) / kAlign * kAlign;
  const auto endOf = [&](std::size_t p) { return std::min(size, piece * (p + 1)); };
  std::vector<ReadRange> ends(pieces, ReadRange{0, 0});
  inParallel(pieces, [&](std::size_t p) {
    ends[p] = readRange(fd, data, std::min(size, piece * p), endOf(p), cancel, progress);
  });
  for (std::size_t p = 0; p < pieces; ++p) {
    if (ends[p].error != 0 || ends[p].end < endOf(p)) return ends[p];
  }
  return {size, 0};
}

// Opens a list file for reading as every read does: without waiting, a
// regular file only, locked against writers.
Descriptor openForReading(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) throw openFailure(path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw openFailure(path, errno);
  // A FIFO, socket or device has no end to wait for (/dev/zero never ends).
  if (!S_ISREG(st.st_mode)) {
    throw EngineError::cannotOpen(path).because(Cause::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0);
  }
  if (const int error = lockWhole(fd.get(), false)) throw openFailure(path, error);
  return fd;
}

}  // namespace

PaddedText readWholeFile(const std::string& path, std::size_t spare, CancelToken cancel,
                         const std::function<void(std::string_view)>& beforeReading, FileEnv& env,
                         ReadProgress* progress) {
  env.beforeOpening(path, cancel);
  if (cancel.requested()) throw EngineError::cancelled();
  const Descriptor fd = openForReading(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw openFailure(path, errno);
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (platform::beyondMemoryCeiling(size + spare)) {
    throw EngineError::outOfMemory().because(Cause::OutOfMemory, ENOMEM);
  }
  if (progress != nullptr) progress->begin(size);
  env.beforeReading(path);
  if (beforeReading) {
    char head[kHeadSize];
    ssize_t n;
    do n = ::pread(fd.get(), head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) throw openFailure(path, errno);
    beforeReading(std::string_view(head, static_cast<std::size_t>(n)));
  }

  // A file that grows while it is read (or reports no size, as some system
  // files do) grows the buffer as it goes.
  std::size_t capacity = size == 0 ? 64 * 1024 : static_cast<std::size_t>(size);
  PaddedText text;
  try {
    text.reserve(capacity, spare);
    ReadRange read = readSpread(fd.get(), text.data(), capacity, cancel, progress);
    for (;;) {
      if (read.error != 0) throw openFailure(path, read.error);
      if (cancel.requested()) throw EngineError::cancelled();
      text.resize(read.end);
      if (text.size() < capacity) break;  // the end came first
      // Probe for the end before growing, so an exact-size file is not copied.
      char probe;
      ssize_t n;
      do n = ::pread(fd.get(), &probe, 1, static_cast<off_t>(text.size()));
      while (n < 0 && errno == EINTR);
      if (n < 0) throw openFailure(path, errno);
      if (n == 0) break;
      capacity *= 2;
      text.reserve(capacity, spare);
      text.data()[text.size()] = probe;
      text.resize(text.size() + 1);
      read = readRange(fd.get(), text.data(), text.size(), capacity, cancel, progress);
    }
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory().because(Cause::OutOfMemory, ENOMEM);
  }
  return text;
}

struct ListFileReader::State {
  Descriptor fd;
};

ListFileReader::ListFileReader() = default;
ListFileReader::~ListFileReader() = default;
ListFileReader::ListFileReader(ListFileReader&&) noexcept = default;
ListFileReader& ListFileReader::operator=(ListFileReader&&) noexcept = default;

void ListFileReader::open(const std::string& path, CancelToken cancel, FileEnv& env) {
  close();
  env.beforeOpening(path, cancel);
  if (cancel.requested()) throw EngineError::cancelled();
  auto state = std::make_unique<State>();
  state->fd = openForReading(path);
  env.beforeReading(path);
  state_ = std::move(state);
  path_ = path;
}

void ListFileReader::close() {
  state_.reset();
  path_.clear();
}

std::uint64_t ListFileReader::size() const {
  struct stat st {};
  if (::fstat(state_->fd.get(), &st) != 0) throw openFailure(path_, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t ListFileReader::readAt(std::uint64_t offset, char* data, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(state_->fd.get(), data + done, std::min(size - done, kReadChunk),
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw openFailure(path_, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool ListFileReader::isSameFile(const std::string& path) const {
  struct stat mine {};
  struct stat other {};
  return ::fstat(state_->fd.get(), &mine) == 0 && ::stat(path.c_str(), &other) == 0 && sameIdentity(mine, other);
}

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
  if (const int error = followLinks(path, state->target)) throw createFailure(path, error);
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
      if (const int error = lockWhole(state->existing.get(), true)) throw createFailure(path, error);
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

void writeWholeFile(const std::string& path, const char* data, std::size_t size, FileEnv& env) {
  ListFileWriter writer;
  writer.open(path, env);
  writer.write(data, size);
  writer.commit();
}

bool tooBigToLoad(const std::string& path, std::uint64_t released) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  return platform::beyondMemoryCeiling(size + LineSplitter::kSpare) ||
         !platform::loadFits(size, platform::memoryRoom(), released);
}

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

// What a save to a path would write: the file there, or, where there is
// none yet, the name it would get in its folder (whose identity is known
// when the folder exists).
struct SaveTarget {
  bool exists = false;
  struct stat file {};
  std::string name;
  std::string folder;
  bool folderExists = false;
  struct stat folderFile {};
};

// False when the path cannot be looked at.
bool saveTargetOf(const std::string& path, SaveTarget& target) {
  std::string followed;
  if (path.empty() || followLinks(path, followed) != 0) return false;
  if (::stat(followed.c_str(), &target.file) == 0) {
    target.exists = true;
    return true;
  }
  if (errno != ENOENT || followed.back() == '/') return false;
  const std::size_t slash = followed.rfind('/');
  target.name = slash == std::string::npos ? followed : followed.substr(slash + 1);
  target.folder = folderOf(followed);
  target.folderExists = ::stat(target.folder.c_str(), &target.folderFile) == 0;
  return true;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  SaveTarget first;
  SaveTarget second;
  if (!saveTargetOf(a, first) || !saveTargetOf(b, second) || first.exists != second.exists) return false;
  if (first.exists) return sameIdentity(first.file, second.file);
  if (first.name != second.name || first.folderExists != second.folderExists) return false;
  // A folder that is not there yet can only be compared as spelled.
  return first.folderExists ? sameIdentity(first.folderFile, second.folderFile) : first.folder == second.folder;
}

}  // namespace tarvex
