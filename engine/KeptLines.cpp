/*
 * Grows the output buffer by doubling and writes its filled part to a file.
 */
#include "engine/KeptLines.h"

#include "engine/ListFile.h"

namespace tarvex {

void KeptLines::grow(std::size_t needed) {
  std::size_t capacity = buffer_.capacity() < 4096 ? 4096 : buffer_.capacity() * 2;
  // From 4096, needing 10000 beats the doubled 8192.
  if (capacity < needed) capacity = needed;
  buffer_.reserve(capacity);
}

void KeptLines::save(const std::string& path) const {
  writeWholeFile(path, buffer_.data(), size_);
}

}  // namespace tarvex
