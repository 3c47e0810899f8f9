#pragma once
// The engine's two runners behind one call, for the tables that hold for
// both: the run over a list loaded in memory (runFilter, the window's) and
// the run that streams the file (streamFilter, the command line's). The
// list runner knows no modes: its rows use the plain one.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/filter/FilterRun.h"
#include "engine/filter/StreamRun.h"
#include "engine/lists/LineList.h"

namespace tarvex::test {

enum class Runner { List, File };

inline const char* nameOf(Runner runner) { return runner == Runner::List ? "list" : "file"; }

struct RunOutcome {
  std::int64_t lines = 0;    // ProcessedCount at the end
  std::int64_t kept = 0;     // numbers written
  bool stopped = false;      // the file runner's own account; the list runner: fewer lines than the list
  std::string kernel;
};

// Runs the numbers file through `runner` into `outputPath`. The split's
// kernel, pieces, threads and hook apply to both.
inline RunOutcome runWith(Runner runner, const std::string& numbersPath, const SegmentSet& segments,
                          const std::string& outputPath, std::atomic<std::int32_t>& processed,
                          CancelToken stopRequested, const StreamSplit& split = {}, FilterMode mode = {}) {
  RunOutcome outcome;
  if (runner == Runner::List) {
    LineList numbers;
    numbers.load(numbersPath);
    KeptLines kept;
    runFilter(numbers, segments, kept, outputPath, processed, stopRequested, split);
    outcome.lines = processed.load();
    outcome.kept = kept.count();
    outcome.stopped = outcome.lines < numbers.count();
    return outcome;
  }
  NumbersStream numbers;
  numbers.open(numbersPath);
  const StreamTotals totals = streamFilter(numbers, segments, outputPath, processed, stopRequested, split, mode);
  outcome.lines = totals.lines;
  outcome.kept = totals.kept;
  outcome.stopped = totals.stopped;
  return outcome;
}

}  // namespace tarvex::test
