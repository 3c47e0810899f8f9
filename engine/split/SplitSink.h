#pragma once
// SplitSink: the output of a split run, one file per place or carrier
// (SplitNames.h) in one folder, each holding its numbers in the order the
// sink is given them, each line ending CR LF. A number's place and carrier
// are those of its first seven characters in the atlas (of the number it
// was compared by, KeptLines.h), the rule of the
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
// Threads: prepare() on any number of threads at once, each with its own
// piece; write() one piece at a time (any thread, as the ordered run does);
// commit() after the last write.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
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

  // Sorts the piece's numbers by file, keeping their order within each
  // (on the worker); write() then appends each file's stretch at once.
  void prepare(const KeptLines& kept) override;
  // A line (with its end) each file begins with, before its numbers: a
  // column's header. Set before the first write.
  void startEachFileWith(std::string line) { header_ = std::move(line); }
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

  // A piece's numbers by file, each file's in order: the file's group (see
  // groupOfPlace_) and its stretch of `bytes`.
  struct Stretch {
    std::uint32_t group = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  struct Prepared {
    std::vector<char> bytes;
    std::vector<Stretch> stretches;
    bool fresh = false;  // made for the piece's present lines, not yet written
  };

  std::uint32_t groupOf(std::string_view number) const;
  int fileOfGroup(std::uint32_t group);
  void add(int index, std::string_view lines);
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
  // Each place's file, known before the run from the names alone: places
  // ((city + 1) * kCarrierKinds + carrier) whose names are one file share
  // a group; each group's name; its file once it has a number, else -1.
  std::vector<std::uint32_t> groupOfPlace_;
  std::vector<std::string> groupNames_;
  std::vector<int> fileOfGroup_;
  std::vector<OpenFile> open_;
  // Keyed by the run's piece buffers, which the run reuses only once a
  // piece is written.
  std::mutex preparedMutex_;
  std::unordered_map<const KeptLines*, Prepared> prepared_;
  std::uint64_t uses_ = 0;
  std::size_t waitingBytes_ = 0;
  std::int64_t kept_ = 0;
  bool finished_ = false;  // committed, or undone
  std::string header_;
};

}  // namespace tarvex
