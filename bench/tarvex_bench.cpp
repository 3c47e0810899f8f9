// tarvex-bench NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE
// Does what one run of the tool does with those files and no editor lines
// (load the numbers, load the segments, filter, save) and prints the time of
// each phase, then one summary line. Engine errors go to stderr with their
// cause, exit 1.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "engine/EngineError.h"
#include "engine/FilterRun.h"
#include "engine/KeptLines.h"
#include "engine/LineList.h"
#include "engine/SegmentSet.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  try {
    const auto start = Clock::now();
    tarvex::LineList numbers;
    tarvex::SegmentSet segments;
    tarvex::KeptLines kept;
    std::atomic<std::int32_t> processed{0};
    std::atomic<bool> stop{false};

    auto phase = Clock::now();
    numbers.load(argv[1]);
    std::printf("load numbers: %.1f ms\n", msSince(phase));
    phase = Clock::now();
    segments.load(argv[2]);
    std::printf("load segments: %.1f ms\n", msSince(phase));
    phase = Clock::now();
    tarvex::runFilter(numbers, segments, kept, argv[3], processed, stop);
    std::printf("filter and save: %.1f ms\n", msSince(phase));
    std::printf("lines=%d segments=%d matches=%d total_ms=%.1f\n", numbers.count(), segments.count(),
                kept.count(), msSince(start));
  } catch (const tarvex::EngineError& e) {
    // The fixed text, then why: "Cannot open file a.txt: Permission denied".
    const std::string cause = e.causeText();
    std::fprintf(stderr, "%s%s%s\n", e.what(), cause.empty() ? "" : ": ", cause.c_str());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Out of memory\n");
    return 1;
  }
  return 0;
}
