#pragma once
// LineFilter: the filter run's inner loop over a stretch of whole lines. It
// walks the normalized, padded text of a LineList directly (no index):
// trims each line, cuts it to PrefixLength, looks the prefix up and appends
// the kept number. Line ends are found 64 bytes at a time, a line with no
// blank or control byte at either end needs no trimming, and a prefix of
// PrefixLength digits is read as a value from one 8-byte word and answered
// by the digit table.
// Thread-safe for separate stretches with separate lookups and outputs.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/CancelToken.h"
#include "engine/lists/KeptLines.h"
#include "engine/filter/SegmentLookup.h"

namespace tarvex {

// Removes every byte with a code of 32 or less from both ends.
inline std::string_view trimControlAndBlank(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
  return s.substr(begin, end - begin);
}

// Examines up to `lines` lines from the line starting at `pos` in text
// normalized and padded by LineSplitter, which must hold that many lines
// from there, testing stopRequested before each one. Returns how many it
// examined: all unless the flag was seen set or `end` was reached. `pos` ends at the start of the
// next line. With `exclude`, keeps the numbers whose prefix is not found.
// A line starting at or after `end` is not examined: a streamed piece ends
// there, and the text beyond may hold more lines.
std::int32_t filterLines(const char* text, std::size_t& pos, std::int32_t lines,
                         std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                         CancelToken stopRequested, bool exclude = false,
                         std::size_t end = SIZE_MAX);

}  // namespace tarvex
