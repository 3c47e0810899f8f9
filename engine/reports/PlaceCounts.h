#pragma once
// PlaceCounts: where a run's kept numbers come from, for the command line's
// --place-counts file. Each kept number's first seven characters are looked
// up in the atlas (of the number it was compared by, KeptLines.h); a number whose prefix is no segment of the atlas counts
// under 未知 for its place and carrier.
//
// The file: one line per (province, city, carrier) with at least one kept
// number, "province<TAB>city<TAB>carrier<TAB>count", largest count first
// (ties in the atlas's order, 未知 last), UTF-8, each line ending CR LF;
// the command line saves it as a report (writeReportFile in ListFile.h:
// whole or not at all, after a UTF-8 byte-order mark).
// Reads the kept lines, which must not change meanwhile; no shared state.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/lists/KeptLines.h"
#include "engine/atlas/SegmentAtlas.h"

namespace tarvex {

struct PlaceCount {
  SegmentPlace place;
  std::int64_t count = 0;
};

// In the file's order.
std::vector<PlaceCount> countKeptByPlace(const SegmentAtlas& atlas, const KeptLines& kept);

std::string placeCountsText(const SegmentAtlas& atlas, const std::vector<PlaceCount>& counts);


}  // namespace tarvex
