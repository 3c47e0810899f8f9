#pragma once
// ReadProgress: how far a load or a count has read its file, for a display
// on another thread. The reading thread sets the file's size as it begins,
// then raises the bytes read (and, for a count of lines, the lines found) as
// it goes. Relaxed atomics: a display may lag a little, never tears.

#include <atomic>
#include <cstdint>

namespace tarvex {

struct ReadProgress {
  std::atomic<std::uint64_t> fileBytes{0};
  std::atomic<std::uint64_t> bytesDone{0};
  std::atomic<std::int64_t> lines{0};

  // A new file: its size, nothing read yet. The lines are the counter's
  // own: a count starts them at zero, and a load after it leaves them.
  void begin(std::uint64_t size) {
    bytesDone.store(0, std::memory_order_relaxed);
    fileBytes.store(size, std::memory_order_relaxed);
  }
  void add(std::uint64_t bytes) { bytesDone.fetch_add(bytes, std::memory_order_relaxed); }
};

}  // namespace tarvex
