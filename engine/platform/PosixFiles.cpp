/*
 * Turns errno values into engine causes, takes whole-file locks and resolves paths to the file and
 * folder they name. lockWhole and followLinks return error numbers, which causeOf can translate.
 * Locks belong to the open file behind fd, so the caller must keep it open while it needs them.
 */
#include "engine/platform/PosixFiles.h"
#include "engine/platform/SystemErrorCause.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cstddef>

namespace tarvex::posix {

EngineError::Cause causeOf(int error) {
  using Cause = EngineError::Cause;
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

int lockWhole(int fd, bool exclusive) {
  // Zeroed l_len reaches the end of the file however far it grows, and F_OFD_SETLK requires l_pid
  // to be zero.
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

int followLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    // A full buffer may hold a cut-off target, since readlink does not report truncation.
    if (static_cast<std::size_t>(n) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    // A relative link counts from its own folder: /a/b pointing to c gives /a/c.
    target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  return ELOOP;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For /x the slash is at 0, where substr would give an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace tarvex::posix

namespace tarvex {

EngineError::Cause causeOfSystemError(int code) { return posix::causeOf(code); }

}  // namespace tarvex
