#pragma once
// ListFileWriter: the safe save of ListFile.h written in pieces, for a run
// whose output is made as it goes. open() does everything that comes before
// the first byte (follows links, takes the target's lock, creates the
// temporary file beside it); write() appends; commit() flushes and puts the
// new content in the target's place. Until commit() succeeds the target is
// as it was, and a writer destroyed or failed before that removes its
// temporary file. A target that is not a regular file (a FIFO, a device) is
// written directly. writeWholeFile is open, one write and commit.
// The implementation lives in engine/platform/.
//
// Errors: open throws "Cannot create file %s", write and commit "Stream
// write error", each with its cause. Threads: one thread at a time.
// Move-only.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/base/FileEnv.h"

namespace tarvex {

class ListFileReader;

class ListFileWriter {
 public:
  ListFileWriter();
  ~ListFileWriter();
  ListFileWriter(ListFileWriter&&) noexcept;
  ListFileWriter& operator=(ListFileWriter&&) noexcept;

  // `reading`, when given, is a file this process holds open for reading;
  // when the target is that same file, the save does not take the target's
  // lock (the reader holds it), so a run may write over its own input.
  // `env` is told beforeWriting at each write and beforeReplacing at commit.
  void open(const std::string& path, FileEnv& env = FileEnv::standard(),
            const ListFileReader* reading = nullptr);
  void write(const char* data, std::size_t size);
  void commit();
  bool isOpen() const { return state_ != nullptr; }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvex
