#pragma once
// ListFileReader: a list file held open for reading in pieces, for a run
// that streams a file too big to hold. Opening checks and holds the file as
// readWholeFile does (ListFile.h: a regular file only, the same shared lock
// or share mode, the same errors) for as long as the reader is open, but
// does not ask whether the content would fit in memory. The implementation
// lives in engine/platform/.
//
// Threads: open and close on one thread; readAt from any number of threads
// at once while the reader stays open. Move-only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"

namespace tarvex {

class ListFileReader {
 public:
  ListFileReader();
  ~ListFileReader();
  ListFileReader(ListFileReader&&) noexcept;
  ListFileReader& operator=(ListFileReader&&) noexcept;

  // Opens and holds the file, closing the one held before. Throws
  // EngineError "Cannot open file %s" (with its cause) as readWholeFile
  // does; `env` is told beforeOpening and, once the file is held,
  // beforeReading. A requested `cancel` gives up (kind Cancelled).
  void open(const std::string& path, CancelToken cancel = CancelToken::never(),
            FileEnv& env = FileEnv::standard());
  void close();
  bool isOpen() const { return state_ != nullptr; }
  const std::string& path() const { return path_; }

  // The file's size now (another program may change it despite the lock).
  std::uint64_t size() const;
  // Reads up to `size` bytes from `offset`: fewer only where the file ends.
  // Throws EngineError "Cannot open file %s" when the system fails the read.
  std::size_t readAt(std::uint64_t offset, char* data, std::size_t size) const;
  // True when `path` names this very file (through links or another name):
  // a save over the file being read must not wait for its own lock.
  bool isSameFile(const std::string& path) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string path_;
};

}  // namespace tarvex
