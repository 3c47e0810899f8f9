#pragma once
// List file access: whole-file read and write with the tool's sharing rules,
// and the existence and identity tests. The interface is the same on every
// platform. Whole-file read and write and tooBigToLoad are ListFile.cpp, on
// top of ListFileReader and ListFileWriter; the system calls live in
// engine/platform/.
//
// Reading opens without blocking and refuses anything but a regular file
// (a FIFO, socket, device or folder) at once. It fails when another program
// holds the file for writing (any lock family the platform has).
//
// Writing never touches a regular target until the new content is whole on
// disk: it locks the target, writes a temporary file in the same folder,
// flushes it and renames it over the target, which keeps its permission
// bits; a symbolic link keeps pointing to the replaced file. On failure the
// target is as it was and the temporary file is gone. A target that is not a
// regular file (a FIFO, a device) is written directly.
//
// `env` is told of the moments FileEnv.h names (tests inject faults there).
//
// Every error is an EngineError with its cause and system error number.
// Every descriptor is closed on every way out. Thread-safe: no shared state.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/base/PaddedText.h"
#include "engine/base/ReadProgress.h"

namespace tarvex {

// The size of the pieces a read takes: a cancel request is seen within one.
constexpr std::size_t kReadChunk = std::size_t{32} << 20;

// Reads the whole file. Throws EngineError "Cannot open file %s" when it
// cannot be opened or read (missing, not a regular file, held by a writer,
// denied) and "Out of memory" when its content cannot be held. When `cancel`
// is requested, the read gives up between two chunks with EngineError kind
// Cancelled. The text has `spare` writable bytes after it. `beforeReading`, when given, is called once the
// file is open, locked and known to fit, just before its bytes are read, with
// the file's first bytes (kHeadSize, fewer in a shorter file): the moment a
// caller can still refuse the file by throwing, with everything it holds
// intact, and otherwise lets go of what the new content replaces.
// `progress`, when given, is begun with the file's size once the file is
// open and known to fit, and follows the bytes read.
constexpr std::size_t kHeadSize = 4;
PaddedText readWholeFile(const std::string& path, std::size_t spare,
                         CancelToken cancel = CancelToken::never(),
                         const std::function<void(std::string_view head)>& beforeReading = {},
                         FileEnv& env = FileEnv::standard(), ReadProgress* progress = nullptr);

// Replaces the file's content with the bytes (see above). Throws "Cannot
// create file %s" for anything that fails before the first byte is written
// (no folder, denied, held by another program, a FIFO without a reader) and
// "Stream write error" for anything after it (disk full, a failed flush,
// close or rename).
void writeWholeFile(const std::string& path, const char* data, std::size_t size,
                    FileEnv& env = FileEnv::standard());

// True when the file at `path` is better streamed than loaded: it is bigger
// than this process could ever hold in memory (the check a load makes before
// refusing with "Out of memory"), or a load of it and its run would need
// more than the memory the process may take now (platform::loadFits, with
// `released` bytes given back by the load before it reads: the list it
// replaces). False when the file cannot be looked at (the load reports why).
bool tooBigToLoad(const std::string& path, std::uint64_t released = 0);

// A report for people to open (UTF-8 text: the place counts, the segment
// data's export), saved as writeWholeFile does and starting with the UTF-8
// byte-order mark, by which Notepad and Excel on a Chinese Windows know it
// is UTF-8 and not the local code page; without the mark when the path
// names a device or a pipe (standard output is read by programs, not by
// Notepad). The same errors as writeWholeFile.
void writeReportFile(const std::string& path, std::string_view utf8Text, FileEnv& env = FileEnv::standard());

// True when a file that is not a directory exists at path; false for "".
bool fileExists(const std::string& path);

// True when the path names a device, a pipe or a socket: something a save
// writes straight into rather than a file on a disk.
bool namesStream(const std::string& path);

// True when `a` and `b` name the same file: one that exists, reached
// through symbolic links, hard links or other spellings alike; or, where
// neither exists yet, the file a save would create, which is the same when
// the names are equal (case-insensitively on Windows) in the same folder. A
// dangling symbolic link names the file it points to. False for "" and for
// a path that cannot be looked at.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace tarvex
