#pragma once
// KeptCounts: the --counts and --place-counts files of a streamed run. The
// run never holds all its kept numbers, so they are counted stretch by
// stretch as the run writes them (StreamSplit::keptWritten), each stretch
// by the engine's own counting (SegmentCounts, PlaceCounts), and the counts
// added up. Memory stays small whatever the output's size, and the output
// may be any file (a pipe, a device); the files are the bytes the engine's
// saves would write for the same kept numbers.
// Errors: the saves' EngineErrors. One thread at a time (the run's writing
// thread while it runs, then the caller's).

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/lists/KeptLines.h"
#include "engine/lists/SegmentSet.h"
#include "engine/reports/PlaceCounts.h"
#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::cli {

struct CountFiles {
  const SegmentSet* segments = nullptr;  // set: the counts file, at countsPath
  std::string countsPath;
  const SegmentAtlas* atlas = nullptr;  // set: the place counts file, at placeCountsPath
  std::string placeCountsPath;
};

class KeptCounts {
 public:
  explicit KeptCounts(CountFiles files);

  // Counts a stretch of kept numbers, the next in the output's order.
  void add(const KeptLines& kept);
  // Writes the files asked for.
  void save() const;

 private:
  CountFiles files_;
  std::vector<std::int64_t> bySegment_;
  // Keyed (city, carrier) with no place after every city: the atlas's
  // order with 未知 last, which the file keeps among equal counts.
  std::map<std::pair<int, int>, PlaceCount> byPlace_;
};

}  // namespace tarvex::cli
