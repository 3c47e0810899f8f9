/*
 * Counts kept numbers by looking up each one's prefix in the segment set, then writes the counts
 * as rows, paired with the segments by index.
 */
#include "engine/reports/SegmentCounts.h"

#include <string_view>
#include <unordered_map>

#include "engine/reports/TabRows.h"

namespace tarvex {

std::vector<std::int32_t> countKeptBySegment(const SegmentSet& segments, const KeptLines& kept) {
  const std::size_t prefixLength = segments.prefixLength();
  std::vector<std::int32_t> counts(static_cast<std::size_t>(segments.count()), 0);
  // Kept numbers share few prefixes; each distinct one is searched once.
  std::unordered_map<std::string_view, std::int32_t> indexOfPrefix;
  kept.forEachNumber([&](std::string_view number) {
    const std::string_view prefix = number.substr(0, prefixLength);
    // The keys are views, not copies, so the text behind the numbers must stay put during the
    // loop.
    auto [place, added] = indexOfPrefix.try_emplace(prefix, 0);
    // A negative index is remembered too, so an unmatched prefix is searched once and never
    // counted.
    if (added) place->second = segments.indexOf(prefix);
    if (place->second >= 0) ++counts[static_cast<std::size_t>(place->second)];
  });
  return counts;
}

std::string segmentCountsText(const SegmentSet& segments, const std::vector<std::int32_t>& counts) {
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) appendTabRow(text, {segments.entries()[i], std::to_string(counts[i])});
  return text;
}


}  // namespace tarvex
