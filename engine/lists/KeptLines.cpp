/*
 * Grows the buffer the entries are appended to and writes it out as it stands.
 */
#include "engine/lists/KeptLines.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/base/HashBytes.h"
#include "engine/files/ListFile.h"

namespace tarvex {


void KeptLines::grow(std::size_t needed) {
  // 64 KiB, then straight to a huge page, then doubling.
  constexpr std::size_t kFirst = std::size_t{64} << 10;
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  std::size_t capacity = buffer_.capacity() < kFirst       ? kFirst
                         : buffer_.capacity() < kHugePage ? kHugePage
                                                          : buffer_.capacity() * 2;
  // A single large request can outrun the steps: 2 MiB held doubles to 4, too little when 10 are
  // needed.
  if (capacity < needed) capacity = needed;
  buffer_.reserve(capacity);
}

void KeptLines::save(const std::string& path, FileEnv& env) const {
  // Only the entries go out; numbers_ is not saved.
  writeWholeFile(path, buffer_.data(), size_, env);
}

}  // namespace tarvex
