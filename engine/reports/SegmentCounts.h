#pragma once
// SegmentCounts: how many of a run's kept numbers each segment matched, for
// the counts file. Every kept number matched the one segment equal (in the
// text order) to its prefix of the run's prefix length (of the number it
// was compared by, KeptLines.h), so the prefix is looked up again after
// the run.
//
// The counts file: for each segment in the set's order, the segment, a tab
// and its count, each line ending CR LF; saved the way a list file is.
// Reads the set and the kept lines, which must not change meanwhile; no
// shared state.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lists/KeptLines.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

// One count per entry of the set, in its order. Throws "List index out of
// bounds (0)" for an empty set, as the run does.
std::vector<std::int32_t> countKeptBySegment(const SegmentSet& segments, const KeptLines& kept);

std::string segmentCountsText(const SegmentSet& segments, const std::vector<std::int32_t>& counts);


}  // namespace tarvex
