#pragma once
// The segment filter run: walks the numbers, keeps those whose trimmed
// prefix of the first segment's length is in the segment set, and saves the
// kept numbers to the output file.
//
// The lines are filtered on every core in chunks of whole lines, committed in
// file order (RunChunks), so the result is the same as walking them one by
// one: after a stop, the kept numbers are exactly those among the first
// ProcessedCount lines, and ProcessedCount only grows.
//
// Threads: called on the worker. processedCount and the flag behind
// stopRequested are shared with the window's thread (it reads the count and
// sets the flag; the run never clears it: each run is given a fresh one);
// the lists belong to the run until it returns. Throws EngineError where a run fails:
// an empty segment set ("List index out of bounds (0)") before examining
// anything, "Out of memory" when the kept numbers outgrow it, or the save's
// errors after the loop. The save is given `env` (FileEnv.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/lists/KeptLines.h"
#include "engine/filter/LineFilter.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

// How a run splits its work; the defaults suit every real run, the tests
// choose small chunks to reach the chunk boundaries.
struct FilterSplit {
  static constexpr std::int32_t kDefaultChunkLines = 1 << 16;
  unsigned threads = 0;  // 0: one per core
  std::int32_t chunkLines = kDefaultChunkLines;
};

// What a run keeps beyond the window's plain run (the command line's
// --exclude and --unique): the numbers whose prefix is not in the set; each
// kept number once, at its first place.
struct FilterMode {
  bool exclude = false;
  bool unique = false;
};

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               CancelToken stopRequested, const FilterSplit& split = {},
               const FilterMode& mode = {}, FileEnv& env = FileEnv::standard());

}  // namespace tarvex
