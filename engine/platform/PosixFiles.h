#pragma once
// The system calls the POSIX list-file code shares (ListFileReaderPosix,
// ListFileWriterPosix, FileFactsPosix): an owned descriptor, errno as the
// engine's cause, whole-file locks, and the file a path names once its links
// are followed.
//
// Locks: another program may hold a file with an open-file-description or
// process lock (fcntl) or with flock; the two families do not see each
// other, so a read takes a shared lock of each and a write an exclusive one
// of each, both without waiting. A file system without lock support is no
// reason to refuse a file.
//
// Any thread; no shared state.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "engine/base/EngineError.h"

namespace tarvex::posix {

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

EngineError::Cause causeOf(int error);

inline EngineError openFailure(const std::string& path, int error) {
  return EngineError::cannotOpen(path).because(causeOf(error), error);
}
inline EngineError createFailure(const std::string& path, int error) {
  return EngineError::cannotCreate(path).because(causeOf(error), error);
}
inline EngineError writeFailure(int error) { return EngineError::streamWrite().because(causeOf(error), error); }

// 0, or the error number when another open file holds a conflicting lock of
// either family.
int lockWhole(int fd, bool exclusive);

// Whether two looks at files saw the same one: its device and its number
// there.
inline bool sameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a path names once symbolic links are followed: a save replaces
// that file and keeps the link. A dangling link names the file to create.
// 0 or the error number.
int followLinks(const std::string& path, std::string& target);

// The folder a path's file is in: "." for a bare name.
std::string folderOf(const std::string& path);

}  // namespace tarvex::posix
