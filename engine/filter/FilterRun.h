#pragma once
// The segment filter run over a list in memory (the window's way): walks
// the numbers, keeps those whose trimmed prefix of the first segment's
// length is in the segment set, in ResultList, and saves them to the output
// file. The lines are filtered on every core through the ordered run
// (OrderedRun.h, ListPieces.h): the result is the one of a single thread,
// after a stop the kept numbers are exactly those among the first
// ProcessedCount lines, and ProcessedCount only grows.
//
// Threads: called on the worker. processedCount and the flag behind
// stopRequested are shared with the window's thread (it reads the count and
// sets the flag; the run never clears it: each run is given a fresh one);
// the lists belong to the run until it returns. Throws EngineError where a
// run fails: an empty segment set ("List index out of bounds (0)") before
// examining anything, "Out of memory" when the kept numbers outgrow it, or
// the save's errors after the loop. The save is given `env` (FileEnv.h).
// `form` (NumberForm.h) is how each line's number is found; a column's
// header is then saved first, above ResultList's numbers (not among them).

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/OrderedRun.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               CancelToken stopRequested, const RunSplit& split = {}, FileEnv& env = FileEnv::standard(),
               const NumberForm& form = {});

}  // namespace tarvex
