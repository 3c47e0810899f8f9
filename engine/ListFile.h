#pragma once
// List file access: whole-file read and write with the tool's sharing rules,
// and the existence test. POSIX implementation: a read holds a shared
// open-file-description lock (F_OFD_SETLK) while it reads and fails when a
// writer holds the file; a write takes the exclusive lock before it truncates.
// Every descriptor is closed on every way out. Thread-safe: no shared state.

#include <atomic>
#include <cstddef>
#include <string>

#include "engine/HugeBuffer.h"

namespace tarvex {

// A file's bytes in one owned buffer with `spare` writable bytes after them.
struct FileBytes {
  HugeBuffer data;
  std::size_t size = 0;
};

// Reads the whole file. Throws EngineError "Cannot open file %s" when it
// cannot be opened or read (missing, a directory, held by a writer, denied).
// When `cancel` is given and becomes true, the read gives up between two
// chunks with EngineError kind Cancelled.
FileBytes readWholeFile(const std::string& path, std::size_t spare,
                        const std::atomic<bool>* cancel = nullptr);

// Creates or truncates the file and writes the bytes in one go. Throws
// "Cannot create file %s" when it cannot be created, locked or truncated,
// and "Stream write error" when fewer bytes land than asked (or close fails).
void writeWholeFile(const std::string& path, const char* data, std::size_t size);

// True when a file that is not a directory exists at path; false for "".
bool fileExists(const std::string& path);

}  // namespace tarvex
