#pragma once
// SplitSink: the output of a split run, one file per place or carrier
// (SplitNames.h) in one folder, each holding its numbers in the order the
// sink is given them, each line ending CR LF. A number's place and carrier
// are those of its first seven characters in the atlas, the rule of the
// place counts (PlaceCounts.h).
//
// Memory and open files are bounded whatever the number of files: each
// file's lines wait in memory until they reach a batch, or until all the
// waiting lines together pass a bound (then the biggest are written), and
// are appended to the file's new content in a private work folder inside
// the folder; at most `openFiles` of those are open at once, the least used
// closed and opened again for appending when its next batch comes.
//
// The files are saved as a group, each the way a single output is (its new
// content whole and flushed before it takes the name): commit() moves every
// file the split replaces aside, moves the new ones into place and then
// removes what it moved aside. Until commit() succeeds the folder's files
// are as they were: a failure (a write, a flush, a move, `abandon` seen, an
// exception) moves back what was moved, removes the new content and the
// work folder, and the folder itself when the sink made it and it is empty.
// Files of the folder that the split does not write are never touched.
//
// `env` is told beforeWriting at each batch and beforeReplacing before each
// file takes its name. Errors: EngineError as FolderFiles.h says; "Cannot
// create file %s" (NotRegularFile) for a name that is a folder;
// EngineError::cancelled() once `abandon` is seen.
// Threads: write() is called one piece at a time (any thread, as the
// ordered run does); commit() after the last write.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/files/FolderFiles.h"
#include "engine/filter/OrderedRun.h"
#include "engine/split/SplitNames.h"

namespace tarvex {

struct SplitLimits {
  std::size_t openFiles = 64;
  std::size_t bufferedBytes = std::size_t{64} << 20;  // all files' waiting lines
  std::size_t batchBytes = std::size_t{1} << 20;      // one file's lines written at once
};

class SplitSink final : public OutputSink {
 public:
  // Makes the folder when missing and the work folder in it, before any
  // number is read (so a folder that cannot be written fails the run early).
  SplitSink(const SegmentAtlas& atlas, SplitFields fields, const std::string& folder, FileEnv& env,
            CancelToken abandon, SplitLimits limits = {});
  ~SplitSink() override;
  SplitSink(const SplitSink&) = delete;
  SplitSink& operator=(const SplitSink&) = delete;

  void write(const KeptLines& kept) override;
  void commit();

  std::int64_t kept() const { return kept_; }
  std::int32_t files() const { return static_cast<std::int32_t>(files_.size()); }

 private:
  enum class Stage { Writing, MovedAside, Placed };
  struct File {
    std::string target;     // its path in the folder
    std::string temporary;  // its new content, in the work folder
    std::string backup;     // where the file it replaces goes meanwhile
    std::string waiting;    // lines not yet written
    bool created = false;     // the new content exists
    bool movedAside = false;  // a file it replaces is at `backup`
    int open = -1;  // its place in open_, or -1
    Stage stage = Stage::Writing;
  };
  struct OpenFile {
    int file = -1;
    AppendFile handle;
    std::uint64_t lastUse = 0;
  };

  int fileFor(SegmentPlace place);
  void writeWaiting(File& file);
  AppendFile& handleOf(int index);
  void closeHandle(int slot);
  void undo() noexcept;
  void checkAbandon() const;

  const SegmentAtlas& atlas_;
  const SplitFields fields_;
  std::string folder_;
  FileEnv& env_;
  const CancelToken abandon_;
  const SplitLimits limits_;
  bool madeFolder_ = false;
  std::string work_;
  std::vector<File> files_;
  std::vector<int> fileOfPlace_;  // (city + 1) * kCarrierKinds + carrier; -1 none yet
  std::unordered_map<std::string, int> fileOfKey_;
  std::vector<OpenFile> open_;
  std::uint64_t uses_ = 0;
  std::size_t waitingBytes_ = 0;
  std::int64_t kept_ = 0;
  bool finished_ = false;  // committed, or undone
};

}  // namespace tarvex
