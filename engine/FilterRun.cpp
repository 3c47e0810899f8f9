#include "engine/FilterRun.h"

#include <new>

#include "engine/EngineError.h"
#include "engine/SegmentLookup.h"

namespace tarvex {

std::size_t prefixLengthOf(const SegmentSet& segments) { return segments.entry(0).size(); }

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               std::atomic<bool>& stopRequested) try {
  processedCount.store(0, std::memory_order_relaxed);
  stopRequested.store(false, std::memory_order_relaxed);
  kept.clear();
  const std::size_t prefixLength = prefixLengthOf(segments);
  SegmentLookup lookup(segments, prefixLength);

  // The count is read anew and tested before the stop flag on every pass.
  // Only the run writes processedCount, so it keeps its own copy of it.
  if (numbers.count() > 0) {
    LineCursor cursor = numbers.cursor(0);
    for (std::int32_t i = 0; i < numbers.count(); ++i) {
      if (stopRequested.load(std::memory_order_relaxed)) break;
      const std::string_view number = trimControlAndBlank(cursor.next());
      if (lookup.contains(number.substr(0, prefixLength))) kept.append(number);
      processedCount.store(i + 1, std::memory_order_relaxed);
    }
  }
  kept.save(outputPath);
} catch (const std::bad_alloc&) {
  // The kept numbers or the lookup tables outgrew the memory.
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
