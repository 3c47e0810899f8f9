#include "engine/FilterRun.h"

#include "engine/SegmentLookup.h"

namespace tarvex {

std::size_t prefixLengthOf(const SegmentSet& segments) { return segments.entry(0).size(); }

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               std::atomic<bool>& stopRequested) {
  processedCount.store(0, std::memory_order_relaxed);
  stopRequested.store(false, std::memory_order_relaxed);
  kept.clear();
  const std::size_t prefixLength = prefixLengthOf(segments);
  SegmentLookup lookup(segments, prefixLength);

  // The count is read anew and tested before the stop flag on every pass.
  for (std::int32_t i = processedCount.load(std::memory_order_relaxed); i < numbers.count();
       i = processedCount.load(std::memory_order_relaxed)) {
    if (stopRequested.load(std::memory_order_relaxed)) break;
    const std::string_view number = trimControlAndBlank(numbers.at(i));
    if (lookup.contains(number.substr(0, prefixLength))) kept.append(number);
    processedCount.store(i + 1, std::memory_order_relaxed);
  }
  kept.save(outputPath);
}

}  // namespace tarvex
