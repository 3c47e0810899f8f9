#pragma once
// DistinctLines: every distinct kept number a streaming run has written, so
// that with `unique` each is written once, at its first place (equal means
// equal bytes). Holds
// each distinct number once, with its CR LF, and 16 bytes of table per
// number at most: memory grows with the distinct kept numbers, never with
// the file.
// Not thread-safe: the run's writing thread owns it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/HugeBuffer.h"
#include "engine/lists/KeptLines.h"

namespace tarvex {

class DistinctLines {
 public:
  // Appends to `out` the entries of `in` never seen before, in their order,
  // and remembers them. Throws std::bad_alloc when memory runs out.
  void keepNew(const KeptLines& in, KeptLines& out);

 private:
  void growTable();
  bool seen(const char* entry, std::size_t length, std::uint64_t hash, std::size_t& slot) const;

  HugeBuffer bytes_;  // the distinct entries, each with its CR LF
  std::size_t size_ = 0;
  std::vector<std::uint64_t> slots_;  // offset + 1 into bytes_, 0: empty
  std::size_t count_ = 0;
};

}  // namespace tarvex
