#pragma once
// HeldLock: the file held open by someone else, as another program (or
// another open of the tool) would hold it; released when the object goes.
// POSIX: an open file description of its own with an OFD lock on the whole
// file; a write lock opens the file for writing, a read lock for reading.
// Windows, which has no such locks: a handle open for writing (or reading)
// that shares the file as ordinary programs do, so the tool's share modes
// meet it. Engine and window tests share it. Not shared between threads.

#include <string>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

// The POSIX lock names, standing for "open for writing" and "open for reading".
enum : short { F_RDLCK = 0, F_WRLCK = 1 };
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarvex::test {

class HeldLock {
 public:
  explicit HeldLock(const std::string& path, short type = F_WRLCK) {
#ifdef _WIN32
    const std::u8string utf8(path.begin(), path.end());
    const std::wstring wide = std::filesystem::path(utf8).wstring();
    handle_ = ::CreateFileW(wide.c_str(), type == F_WRLCK ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    locked_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    if (fd_ < 0) return;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    locked_ = ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
#endif
  }
  ~HeldLock() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Whether the lock was taken; a test asserts this before relying on it.
  bool locked() const { return locked_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool locked_ = false;
};

}  // namespace tarvex::test
