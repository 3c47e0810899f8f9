#pragma once
// The segment filter run: walks the numbers, keeps those whose trimmed
// prefix of the first segment's length is in the segment set, and saves the
// kept numbers to the output file.
//
// Threads: runs on the worker. processedCount and stopRequested are shared
// with the window's thread (it reads the count and sets the flag); the lists
// belong to the run until it returns. Throws EngineError where a run fails:
// an empty segment set ("List index out of bounds (0)") before examining
// anything, "Out of memory" when the kept numbers outgrow it, or the save's
// errors after the loop.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/KeptLines.h"
#include "engine/LineList.h"
#include "engine/SegmentSet.h"

namespace tarvex {

// Removes every byte with a code of 32 or less from both ends.
inline std::string_view trimControlAndBlank(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
  return s.substr(begin, end - begin);
}

// The length every number is cut to: that of the first segment in order.
// Throws "List index out of bounds (0)" for an empty set.
std::size_t prefixLengthOf(const SegmentSet& segments);

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               std::atomic<bool>& stopRequested);

}  // namespace tarvex
