#pragma once
// HeldLock: an open file description of its own holding an OFD lock on a
// whole file, as another program (or another open of the tool) would; the
// lock goes when the object does. A write lock opens the file for writing,
// a read lock for reading. Plain POSIX, so engine and window tests share it.
// Not shared between threads.

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tarvex::test {

class HeldLock {
 public:
  explicit HeldLock(const std::string& path, short type = F_WRLCK) {
    fd_ = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    if (fd_ < 0) return;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    locked_ = ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Whether the lock was taken; a test asserts this before relying on it.
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace tarvex::test
