// ListFileReader on POSIX systems (see engine/files/ListFileReader.h): the
// file held open without waiting, a regular file only, with a shared lock of
// each family (PosixFiles.h) against writers.

#include "engine/files/ListFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/ListFile.h"
#include "engine/platform/PosixFiles.h"

namespace tarvex {

using posix::Descriptor;
using posix::openFailure;

namespace {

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
    throw EngineError::cannotOpen(path).because(EngineError::Cause::NotRegularFile, S_ISDIR(st.st_mode) ? EISDIR : 0);
  }
  if (const int error = posix::lockWhole(fd.get(), false)) throw openFailure(path, error);
  return fd;
}

}  // namespace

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
  return ::fstat(state_->fd.get(), &mine) == 0 && ::stat(path.c_str(), &other) == 0 &&
         posix::sameIdentity(mine, other);
}

}  // namespace tarvex
