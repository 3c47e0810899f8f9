/*
 * Adds up kept numbers per segment and per place over the stretches of a run and writes the totals
 * as report files. add() counts one stretch and merges it into the members; save() turns the
 * totals into text, so it belongs after the last add(). An unset pointer in files_ switches its
 * report off in both.
 */
#include "cli/KeptCounts.h"

#include <algorithm>

#include "engine/files/ListFile.h"
#include "engine/reports/SegmentCounts.h"

namespace tarvex::cli {

// files_ is declared before bySegment_, so it is filled when the size is read from it; `files` has
// been moved from by then.
KeptCounts::KeptCounts(CountFiles files)
    : files_(std::move(files)),
      bySegment_(files_.segments ? static_cast<std::size_t>(files_.segments->count()) : 0) {}

void KeptCounts::add(const KeptLines& kept) {
  if (kept.count() == 0) return;
  if (files_.segments) {
    const std::vector<std::int32_t> counts = countKeptBySegment(*files_.segments, kept);
    for (std::size_t i = 0; i < counts.size(); ++i) bySegment_[i] += counts[i];
  }
  if (files_.atlas) {
    for (const PlaceCount& count : countKeptByPlace(*files_.atlas, kept)) {
      const int city = count.place.city >= 0 ? count.place.city : static_cast<int>(files_.atlas->cities().size());
      // A place's first stretch stores the whole PlaceCount; a later one adds its count alone, so
      // 3 then 4 leaves 7.
      auto [place, added] = byPlace_.try_emplace({city, static_cast<int>(count.place.carrier)}, count);
      if (!added) place->second.count += count.count;
    }
  }
}

void KeptCounts::save() const {
  if (files_.segments) {
    // A count never exceeds the lines a run may have (LineList::kMaxLines).
    std::vector<std::int32_t> counts;
    for (const std::int64_t n : bySegment_) counts.push_back(static_cast<std::int32_t>(n));
    const std::string text = segmentCountsText(*files_.segments, counts);
    writeWholeFile(files_.countsPath, text.data(), text.size());
  }
  if (files_.atlas) {
    std::vector<PlaceCount> counts;
    for (const auto& [key, count] : byPlace_) counts.push_back(count);
    std::stable_sort(counts.begin(), counts.end(),
                     [](const PlaceCount& a, const PlaceCount& b) { return a.count > b.count; });
    writeReportFile(files_.placeCountsPath, placeCountsText(*files_.atlas, counts));
  }
}

}  // namespace tarvex::cli
