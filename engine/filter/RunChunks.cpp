/*
 * Shares a list's lines among worker threads and puts their kept numbers back together in file
 * order. Each worker loops over claim, progress and finish, and the finish that completes the
 * oldest open chunk also commits the finished ones behind it. The slots form a ring indexed by
 * chunk number, so claim must wait until the slot it needs has been committed. A last call of
 * complete settles a run that ended part way.
 */
#include "engine/filter/RunChunks.h"

#include <algorithm>

namespace tarvex {

// The chunk count rounds up, summed in 64 bits so that a count near the 32-bit limit cannot
// overflow: 10 lines in chunks of 4 give (10 + 3) / 4 = 3.
RunChunks::RunChunks(const LineList& numbers, std::int32_t chunkLines, unsigned workers,
                     KeptLines& kept, std::atomic<std::int32_t>& processedCount)
    : numbers_(numbers),
      chunkLines_(chunkLines),
      chunkCount_(static_cast<std::int32_t>((static_cast<std::int64_t>(numbers.count()) + chunkLines - 1) /
                                            chunkLines)),
      kept_(kept),
      processedCount_(processedCount),
      slots_(4 * static_cast<std::size_t>(workers)) {}

std::int32_t RunChunks::linesOf(std::int32_t index) const {
  const std::int32_t first = index * chunkLines_;
  return std::min(chunkLines_, numbers_.count() - first);
}

bool RunChunks::claim(Chunk& chunk, CancelToken stopRequested) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (ending_ || next_ >= chunkCount_ || stopRequested.requested()) return false;
    // The head's owner is at work, so it will move the head or end the run.
    if (static_cast<std::size_t>(next_ - head_.load(std::memory_order_relaxed)) < slots_.size()) break;
    headMoved_.wait(lock);
  }
  chunk.index = next_++;
  chunk.lines = linesOf(chunk.index);
  Slot& slot = slotOf(chunk.index);
  slot.done.store(0, std::memory_order_relaxed);
  slot.finished = false;
  if (chunk.index == head_.load(std::memory_order_relaxed)) {
    slot.buffer = nullptr;
    chunk.out = &kept_;
  } else {
    if (idle_.empty()) {
      buffers_.push_back(std::make_unique<KeptLines>());
      idle_.push_back(buffers_.back().get());
    }
    slot.buffer = idle_.back();
    idle_.pop_back();
    chunk.out = slot.buffer;
  }
  lock.unlock();

  const std::int32_t first = chunk.index * chunkLines_;
  chunk.start = numbers_.lineStart(first);
  if (chunk.out != &kept_) {
    // A kept number is at most its line and CR LF: no growing in the loop.
    const std::size_t end = numbers_.lineStart(first + chunk.lines);
    // The extra byte a line covers one that ends in a single LF and is written with CR LF.
    chunk.out->reserve(end - chunk.start + static_cast<std::size_t>(chunk.lines));
  }
  return true;
}

void RunChunks::progress(const Chunk& chunk, std::int32_t done) {
  slotOf(chunk.index).done.store(done, std::memory_order_relaxed);
  // Only the head's progress shows in the count, so the other chunks skip the lock; publishLocked
  // reads the head again under it.
  if (head_.load(std::memory_order_relaxed) != chunk.index) return;
  const std::lock_guard lock(mutex_);
  publishLocked();
}

void RunChunks::finish(const Chunk& chunk, std::int32_t done) {
  const std::lock_guard lock(mutex_);
  Slot& slot = slotOf(chunk.index);
  slot.done.store(done, std::memory_order_relaxed);
  if (done == chunk.lines) slot.finished = true;
  else ending_ = true;
  // Commit every finished chunk at the head, in file order.
  for (std::int32_t head = head_.load(std::memory_order_relaxed); head < next_; ++head) {
    Slot& h = slotOf(head);
    // An unfinished head ends the loop, so nothing is appended to kept_ here while a worker writes
    // straight to it outside the lock.
    if (!h.finished) break;
    if (h.buffer != nullptr) {
      kept_.append(*h.buffer);
      h.buffer->clear();
      idle_.push_back(h.buffer);
      h.buffer = nullptr;
    }
    h.finished = false;
    h.done.store(0, std::memory_order_relaxed);
    committedLines_ += linesOf(head);
    head_.store(head + 1, std::memory_order_relaxed);
  }
  publishLocked();
  headMoved_.notify_all();
}

void RunChunks::abandon() {
  abandoned_.store(true, std::memory_order_relaxed);
  const std::lock_guard lock(mutex_);
  ending_ = true;
  headMoved_.notify_all();
}

void RunChunks::publishLocked() {
  const std::int32_t head = head_.load(std::memory_order_relaxed);
  const std::int32_t inHead = head < next_ ? slotOf(head).done.load(std::memory_order_relaxed) : 0;
  processedCount_.store(committedLines_ + inHead, std::memory_order_relaxed);
}

void RunChunks::complete() {
  const std::lock_guard lock(mutex_);
  const std::int32_t head = head_.load(std::memory_order_relaxed);
  // Chunks after the head are left out even when finished, or the result would have a gap.
  if (head < next_) {
    // The head stopped part way; its buffer holds exactly its examined lines.
    const Slot& h = slotOf(head);
    if (h.buffer != nullptr) kept_.append(*h.buffer);
  }
  publishLocked();
}

}  // namespace tarvex
