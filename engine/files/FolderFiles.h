#pragma once
// FolderFiles: the file operations of a save that writes many files into one
// folder as a group (the command line's split): the folder made when
// missing, a private work folder inside it for the new content, new files
// appended to in batches (closed and opened again, so that few are open at
// once), flushed, and moved into place; the files they replace moved aside
// and, should the group fail, back. The implementation lives in
// engine/platform/.
//
// Errors: EngineError with its cause and system error number: making a
// folder or a new file "Cannot create file %s"; writing, flushing, opening
// again and moving "Stream write error". The remove* and syncFolder calls
// are for cleaning up and never throw.
// Threads: no shared state; an AppendFile is used by one thread at a time.
// Move-only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarvex {

// True when `path` is a folder (links followed).
bool isFolder(const std::string& path);
// True when anything is at `path`: a file, a folder, a dangling link.
bool pathExists(const std::string& path);

// Makes the folder and its missing parents; fine when it exists. True when
// it made the folder itself.
bool makeFolders(const std::string& path);

// A new hidden folder inside `folder` that nothing else uses: its path.
std::string makeWorkFolder(const std::string& folder, std::string_view stem);

// Best effort: false when the system refused.
bool removeFile(const std::string& path) noexcept;
bool removeEmptyFolder(const std::string& path) noexcept;
// Makes the folder's renames last; a folder that cannot be flushed is no
// failure (the content is in place already).
void syncFolder(const std::string& path) noexcept;

// Waits until everything written to the file system that holds `path` is
// on disk, at once, where the system can (Linux): true. False where it
// cannot, and each file must be synced alone.
bool syncFileSystemOf(const std::string& path);

// Moves `from` to `to` in the same folder tree, replacing a file at `to`.
void moveFile(const std::string& from, const std::string& to);

class AppendFile {
 public:
  AppendFile();
  ~AppendFile();
  AppendFile(AppendFile&&) noexcept;
  AppendFile& operator=(AppendFile&&) noexcept;

  // A new file at `path` (none may be there). Where the system keeps
  // permission bits, the new file takes those of `keepModeOf` when a file
  // is there (the file it will replace), else the usual ones.
  void create(const std::string& path, const std::string& keepModeOf);
  // The file made by create, opened again to write at its end.
  void reopen(const std::string& path);
  void write(const char* data, std::size_t size);
  // The slices one after the other, in as few system calls as it can.
  void write(const std::string_view* slices, std::size_t count);
  // Starts writing what was written so far to the disk, without waiting
  // for it, where the system can: the flush later waits for less.
  void startWriteback();
  // Waits until what was written is on disk.
  void sync();
  void close();
  bool isOpen() const { return state_ != nullptr; }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvex
