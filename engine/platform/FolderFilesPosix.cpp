// Files written into one folder as a group, on POSIX systems (see
// engine/files/FolderFiles.h for the contract).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/FolderFiles.h"
#include "engine/platform/SystemErrorCause.h"

namespace tarvex {

namespace {

EngineError createFailure(const std::string& path, int error) {
  return EngineError::cannotCreate(path).because(causeOfSystemError(error), error);
}
EngineError writeFailure(int error) { return EngineError::streamWrite().because(causeOfSystemError(error), error); }

// 0 or the error number.
int makeOneFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  return error == EEXIST && isFolder(path) ? 0 : error;
}

}  // namespace

bool isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool makeFolders(const std::string& path) {
  if (path.empty()) throw createFailure(path, ENOENT);
  if (isFolder(path)) return false;
  // Each missing parent in turn, from the first one that is missing.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (parent.back() == '/') continue;
    if (const int error = makeOneFolder(parent)) throw createFailure(path, error);
  }
  if (const int error = makeOneFolder(path)) throw createFailure(path, error);
  return true;
}

std::string makeWorkFolder(const std::string& folder, std::string_view stem) {
  std::string name = folder + (folder.back() == '/' ? "" : "/") + "." + std::string(stem) + "-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) throw createFailure(folder, errno);
  return name;
}

bool removeFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0; }

bool removeEmptyFolder(const std::string& path) noexcept { return ::rmdir(path.c_str()) == 0; }

void syncFolder(const std::string& path) noexcept {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool syncFileSystemOf(const std::string& path) {
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw writeFailure(errno);
  // One wait for a thousand files instead of a journal commit for each.
  const int error = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) throw writeFailure(error);
  return true;
#else
  (void)path;
  return false;
#endif
}

void moveFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw writeFailure(errno);
}

struct AppendFile::State {
  int fd = -1;
  ~State() {
    if (fd >= 0) ::close(fd);
  }
};

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;

void AppendFile::create(const std::string& path, const std::string& keepModeOf) {
  state_.reset();
  auto state = std::make_unique<State>();
  state->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (state->fd < 0) throw createFailure(path, errno);
  struct stat st {};
  // The replaced file's bits over the umask's, as the single save keeps them.
  if (::stat(keepModeOf.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(state->fd, st.st_mode & 0777);
  state_ = std::move(state);
}

void AppendFile::reopen(const std::string& path) {
  state_.reset();
  auto state = std::make_unique<State>();
  state->fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (state->fd < 0) throw writeFailure(errno);
  state_ = std::move(state);
}

void AppendFile::write(const char* data, std::size_t size) {
  constexpr std::size_t kMaxWrite = std::size_t{1} << 30;
  while (size > 0) {
    const ssize_t n = ::write(state_->fd, data, std::min(size, kMaxWrite));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw writeFailure(errno);
    }
    if (n == 0) throw writeFailure(ENOSPC);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void AppendFile::write(const std::string_view* slices, std::size_t count) {
  constexpr std::size_t kMaxSlices = 64;  // well below every system's IOV_MAX
  iovec vectors[kMaxSlices];
  while (count > 0) {
    std::size_t n = 0;
    std::size_t want = 0;
    for (; n < std::min(count, kMaxSlices); ++n) {
      vectors[n].iov_base = const_cast<char*>(slices[n].data());
      vectors[n].iov_len = slices[n].size();
      want += slices[n].size();
    }
    ssize_t done = ::writev(state_->fd, vectors, static_cast<int>(n));
    if (done < 0) {
      if (errno == EINTR) continue;
      throw writeFailure(errno);
    }
    if (done == 0 && want > 0) throw writeFailure(ENOSPC);
    // What a short write left of the slices: written one by one.
    std::size_t i = 0;
    for (; i < n && static_cast<std::size_t>(done) >= slices[i].size(); ++i) done -= static_cast<ssize_t>(slices[i].size());
    if (i < n) {
      write(slices[i].data() + done, slices[i].size() - static_cast<std::size_t>(done));
      ++i;
    }
    slices += i;
    count -= i;
  }
}

void AppendFile::startWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
  // Queues what the file holds so far for the disk; the caller waits only
  // while the system takes it on (its blocks are allocated then).
  ::sync_file_range(state_->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

void AppendFile::sync() {
  if (::fsync(state_->fd) != 0 && errno != EINVAL) throw writeFailure(errno);
}

void AppendFile::close() {
  const std::unique_ptr<State> state = std::move(state_);
  const int fd = std::exchange(state->fd, -1);
  // Linux frees the descriptor even when close is interrupted.
  if (::close(fd) != 0 && errno != EINTR) throw writeFailure(errno);
}

}  // namespace tarvex
