#pragma once
// The size of the file a load would read, looked at by path without opening
// it: the one system call tooBigToLoad (engine/files/ListFile.cpp) needs.
// One implementation per system in platform/. Any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex::platform {

// The size of the file at `path`; none when it cannot be looked at or is no
// file a load would take (a folder; on POSIX anything but a regular file).
std::optional<std::uint64_t> loadableFileSize(const std::string& path);

}  // namespace tarvex::platform
