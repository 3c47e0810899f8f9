#pragma once
// SplitSink: the output of a split run, one file per place or carrier
// (SplitNames.h) in one folder, each holding its numbers in the order the
// sink is given them, each line ending CR LF. A number's place and carrier
// are those of its first seven characters in the atlas (of the number it
// was compared by, KeptLines.h), the rule of the
// place counts (PlaceCounts.h).
//
// Memory and open files are bounded whatever the number of files: each
// file's lines wait in memory until they reach a batch, or until the
// waiting lines together pass a low mark (then the biggest are written),
// and are appended to the file's new content in a private work folder
// inside the folder; at most `openFiles` of those are open at once, the
// least used closed and opened again for appending when its next batch
// comes. The waiting lines lie in chunks of one pool of `bufferedBytes`,
// taken once and reused, so the memory a split touches stays what the
// bound allows; when the pool is full, the next piece waits for chunks
// to be written.
//
// A writer thread of the sink's own does every write, open and close of
// the new content while the run goes on: a batch is handed to it whole
// (its chunks, in order), and it gives the chunks back once written. Its
// failure ends the split at the next write() or at commit().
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
// `env` is told beforeWriting as each batch is handed to the writer (on the
// thread calling write() or commit()) and beforeReplacing before each file
// takes its name. Errors: EngineError as FolderFiles.h says; "Cannot
// create file %s" (NotRegularFile) for a name that is a folder;
// EngineError::cancelled() once `abandon` is seen.
// Threads: prepare() on any number of threads at once, each with its own
// piece; write() one piece at a time (any thread, as the ordered run does);
// commit() after the last write. The writer thread is started by the
// constructor and has ended when commit() or the destructor returns.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/base/HugeBuffer.h"
#include "engine/files/FolderFiles.h"
#include "engine/filter/OrderedRun.h"
#include "engine/split/PieceByFile.h"
#include "engine/split/SplitGroups.h"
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
    // The hand-over's: its lines not yet handed to the writer, in order.
    std::vector<std::uint32_t> chunks;
    std::size_t waiting = 0;  // their bytes
    // The writer's (the commit's once the writer has ended).
    bool created = false;  // the new content exists
    std::size_t unflushed = 0;  // bytes written since its writeback was started
    int open = -1;         // its place in open_, or -1
    // The commit's.
    bool movedAside = false;  // a file it replaces is at `backup`
    Stage stage = Stage::Writing;
  };
  struct OpenFile {
    int file = -1;
    AppendFile handle;
    std::uint64_t lastUse = 0;
  };
  // Lines of one file handed to the writer: its chunks, the last maybe
  // part full.
  struct Batch {
    int file = -1;
    std::vector<std::uint32_t> chunks;
    std::size_t bytes = 0;
  };

  struct Prepared {
    PieceByFile byFile;
    bool fresh = false;  // made for the piece's present lines, not yet written
  };

  int fileOfGroup(std::uint32_t group);
  void add(int index, std::string_view lines);
  void handOver(File& file);
  std::uint32_t takeChunk();
  std::size_t biggest() const;
  char* chunk(std::uint32_t index) { return pool_.data() + std::size_t{index} * chunkBytes_; }
  // The writer thread's.
  void writeBatches();
  void writeBatch(const Batch& batch);
  AppendFile& handleOf(int index);
  void closeHandle(int slot);
  // Lets the writer write what it was handed, close its files and end.
  void endWriter(bool discard) noexcept;
  void throwFailure();
  void undo() noexcept;
  void checkAbandon() const;

  std::string folder_;
  FileEnv& env_;
  const CancelToken abandon_;
  const SplitLimits limits_;
  bool madeFolder_ = false;
  std::string work_;
  // Room for a file per group, made at once: the writer reads a file's
  // paths while the hand-over adds files.
  std::vector<File> files_;
  // Each number's group, known before the run; each group's file once it
  // has a number, else -1.
  const SplitGroups groups_;
  std::vector<int> fileOfGroup_;
  std::vector<OpenFile> open_;  // the writer's
  // Keyed by the run's piece buffers, which the run reuses only once a
  // piece is written.
  std::mutex preparedMutex_;
  std::unordered_map<const KeptLines*, Prepared> prepared_;
  PieceByFile unprepared_;  // a piece write() sorts itself
  std::uint64_t uses_ = 0;
  std::size_t chunkBytes_ = 0;
  std::size_t chunkCount_ = 0;
  HugeBuffer pool_;  // in huge pages: a few faults, not one per 4 KiB
  std::vector<std::string_view> slices_;  // a batch being written
  std::size_t waitingBytes_ = 0;          // all files' lines not yet handed over
  std::size_t heldChunks_ = 0;            // their chunks
  std::size_t lowMark_ = 0;               // what may wait after a piece
  std::size_t writebackBytes_ = 0;        // a file's writes between two writebacks
  std::int64_t kept_ = 0;
  bool finished_ = false;  // committed, or undone
  std::string header_;

  // Between the hand-over and the writer.
  std::mutex writerMutex_;
  std::condition_variable handedOver_;  // a batch, or the end
  std::condition_variable chunksBack_;  // chunks free again, or a failure
  std::deque<Batch> batches_;
  std::vector<std::uint32_t> freeChunks_;  // the last freed on top
  std::size_t handedChunks_ = 0;           // in batches not yet written
  bool ending_ = false;
  bool discard_ = false;  // the split failed: what is handed over is not written
  std::exception_ptr failure_;  // the writer's first
  std::thread writer_;
};

}  // namespace tarvex
