#pragma once
// RunChunks: one filter run's numbers cut into chunks of whole lines, handed
// to the run's threads in file order and committed to ResultList in file
// order, so that the run's result is the same as one thread's.
//
// A chunk claimed while every earlier chunk is committed appends straight to
// ResultList; any other keeps its numbers in a buffer of its own until its
// turn. ProcessedCount is the committed lines plus the progress of the
// oldest unfinished chunk (the head): after a stop, ResultList holds exactly
// the kept numbers among the first ProcessedCount lines, whatever the later
// chunks had done. ProcessedCount is written only under the lock and only
// ever grows. A thread runs at most a few chunks ahead of the head, which
// bounds the buffers.
//
// Threads: claim, progress, finish and abandon from any worker; complete
// once, after every worker has returned. The lock guards the chunk states,
// the commit and ResultList while a buffered chunk is committed.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/CancelToken.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"

namespace tarvex {

class RunChunks {
 public:
  struct Chunk {
    std::int32_t index = 0;
    std::int32_t lines = 0;  // in the chunk
    std::size_t start = 0;   // of its first line in the text
    KeptLines* out = nullptr;
  };

  // numbers must not be empty; workers >= 1.
  RunChunks(const LineList& numbers, std::int32_t chunkLines, unsigned workers, KeptLines& kept,
            std::atomic<std::int32_t>& processedCount);

  // The next chunk in file order. False when every chunk is handed out, or
  // the run is ending (stopRequested seen, a chunk stopped, abandoned).
  // Waits while the next chunk would be too far ahead of the head.
  bool claim(Chunk& chunk, CancelToken stopRequested);
  // `done` lines of the chunk examined so far.
  void progress(const Chunk& chunk, std::int32_t done);
  // The chunk is over: all its lines examined, or `done` before a stop.
  void finish(const Chunk& chunk, std::int32_t done);
  // A worker failed: no more chunks for anyone.
  void abandon();
  bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }
  // After every worker has returned: adds the head's kept numbers and sets
  // the final ProcessedCount.
  void complete();

 private:
  struct Slot {
    std::atomic<std::int32_t> done{0};
    bool finished = false;  // every line examined
    KeptLines* buffer = nullptr;  // null: appends straight to ResultList
  };
  Slot& slotOf(std::int32_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }
  std::int32_t linesOf(std::int32_t index) const;
  void publishLocked();

  const LineList& numbers_;
  const std::int32_t chunkLines_;
  const std::int32_t chunkCount_;
  KeptLines& kept_;
  std::atomic<std::int32_t>& processedCount_;

  std::mutex mutex_;
  std::condition_variable headMoved_;
  std::vector<Slot> slots_;  // chunk i in slot i % size, from claim to commit
  std::vector<std::unique_ptr<KeptLines>> buffers_;  // every buffer made
  std::vector<KeptLines*> idle_;                     // buffers not in use
  std::atomic<std::int32_t> head_{0};  // written under the lock
  std::int32_t next_ = 0;              // next chunk to hand out
  std::int32_t committedLines_ = 0;
  bool ending_ = false;
  std::atomic<bool> abandoned_{false};
};

}  // namespace tarvex
