#include "engine/lists/KeptLines.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/base/HashBytes.h"
#include "engine/files/ListFile.h"

namespace tarvex {


void KeptLines::dropRepeats() {
  if (count_ < 2) return;
  // Open addressing over twice as many slots as entries: 16 bytes each.
  // A slot holds the offset + 1 of a kept entry in the compacted buffer.
  const std::size_t slotCount = 2 * static_cast<std::size_t>(count_);
  std::vector<std::uint64_t> slots;
  try {
    slots.assign(slotCount, 0);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
  char* const text = buffer_.data();
  std::size_t write = 0;
  std::int32_t kept = 0;
  // Entries hold no CR (it ends a line when loading), so every CR starts
  // an entry's CR LF.
  for (std::size_t read = 0; read < size_;) {
    const char* cr = static_cast<const char*>(std::memchr(text + read, '\r', size_ - read));
    const std::size_t length = static_cast<std::size_t>(cr - (text + read));
    const std::uint64_t h = hashBytes(text + read, length);
    std::size_t slot = slotOfHash(h, slotCount);
    bool repeat = false;
    for (;; slot = slot + 1 == slotCount ? 0 : slot + 1) {
      if (slots[slot] == 0) break;
      const char* other = text + (slots[slot] - 1);
      if (std::memcmp(other, text + read, length) == 0 && other[length] == '\r') {
        repeat = true;
        break;
      }
    }
    if (!repeat) {
      if (write != read) std::memmove(text + write, text + read, length + 2);
      slots[slot] = write + 1;
      write += length + 2;
      ++kept;
    }
    read += length + 2;
  }
  size_ = write;
  count_ = kept;
}

void KeptLines::grow(std::size_t needed) {
  // 64 KiB, then straight to a huge page, then doubling.
  constexpr std::size_t kFirst = std::size_t{64} << 10;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  std::size_t capacity = buffer_.capacity() < kFirst       ? kFirst
                         : buffer_.capacity() < kHugePage ? kHugePage
                                                          : buffer_.capacity() * 2;
  if (capacity < needed) capacity = needed;
  buffer_.reserve(capacity);
}

void KeptLines::save(const std::string& path, FileEnv& env) const {
  writeWholeFile(path, buffer_.data(), size_, env);
}

}  // namespace tarvex
