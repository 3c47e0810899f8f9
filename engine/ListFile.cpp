#include "engine/ListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/EngineError.h"

namespace tarvex {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close can be reported.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// False only when another open file holds a conflicting lock. Filesystems
// without lock support are not a reason to refuse the file.
bool lockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    return !(errno == EAGAIN || errno == EACCES);
  }
  return true;
}

}  // namespace

FileBytes readWholeFile(const std::string& path, std::size_t spare,
                        const std::atomic<bool>* cancel) {
  // Reads in bounded chunks so a cancel request is seen within one chunk.
  constexpr std::size_t kChunk = std::size_t{32} << 20;
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
  if (cancelled()) throw EngineError::cancelled();
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EngineError::cannotOpen(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) throw EngineError::cannotOpen(path);
  if (!lockWhole(fd.get(), F_RDLCK)) throw EngineError::cannotOpen(path);

  // Regular files are read into a buffer of their size; anything else (or a
  // file that grows meanwhile) grows the buffer as it goes.
  std::size_t capacity = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  if (capacity == 0) capacity = 64 * 1024;
  FileBytes bytes;
  bytes.data.reserve(capacity + spare);
  for (;;) {
    if (bytes.size == capacity) {
      // Probe for the end before growing, so an exact-size file is not copied.
      char probe;
      ssize_t n;
      do n = ::read(fd.get(), &probe, 1);
      while (n < 0 && errno == EINTR);
      if (n < 0) throw EngineError::cannotOpen(path);
      if (n == 0) break;
      capacity *= 2;
      bytes.data.reserve(capacity + spare);
      bytes.data.data()[bytes.size++] = probe;
      continue;
    }
    if (cancelled()) throw EngineError::cancelled();
    const std::size_t want = capacity - bytes.size < kChunk ? capacity - bytes.size : kChunk;
    const ssize_t n = ::read(fd.get(), bytes.data.data() + bytes.size, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EngineError::cannotOpen(path);
    }
    if (n == 0) break;
    bytes.size += static_cast<std::size_t>(n);
  }
  return bytes;
}

void writeWholeFile(const std::string& path, const char* data, std::size_t size) {
  // No O_TRUNC: the file is truncated only once the exclusive lock is ours.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw EngineError::cannotCreate(path);
  if (!lockWhole(fd.get(), F_WRLCK)) throw EngineError::cannotCreate(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw EngineError::cannotCreate(path);
  if (S_ISREG(st.st_mode)) {
    while (::ftruncate(fd.get(), 0) != 0) {
      if (errno != EINTR) throw EngineError::cannotCreate(path);
    }
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd.get(), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EngineError::streamWrite();
    }
    if (n == 0) throw EngineError::streamWrite();
    done += static_cast<std::size_t>(n);
  }
  if (!fd.close()) throw EngineError::streamWrite();
}

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace tarvex
