// What a list file's path names on POSIX systems (see
// engine/files/ListFile.h and FileSize.h): whether a file is there, how big,
// and whether two paths name the same one.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/files/ListFile.h"
#include "engine/platform/FileSize.h"
#include "engine/platform/PosixFiles.h"

namespace tarvex {

using posix::folderOf;
using posix::sameIdentity;

std::optional<std::uint64_t> platform::loadableFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool namesStream(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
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
  if (path.empty() || posix::followLinks(path, followed) != 0) return false;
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
