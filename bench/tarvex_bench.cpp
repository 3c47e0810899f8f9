// tarvex-bench NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE
// tarvex-bench --stream NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE
// tarvex-bench --load-only NUMBERS_FILE
// tarvex-bench --touch-memory MIB
// Does what one run of the tool does with those files and no editor lines
// (load the numbers, load the segments, filter, save) and prints the time of
// each phase, then one summary line. With --stream it runs the way that
// does not hold the file (the command line's): the numbers file read in
// pieces while it is filtered. With --load-only it loads the numbers
// and stops there: what holding the file in memory costs on its own. With
// --touch-memory it writes MIB fresh mebibytes and exits, which leaves that
// much memory just freed for the next program (see README.md on fresh
// memory). Engine errors go to stderr with their cause, exit 1.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/base/HugeBuffer.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/SegmentSet.h"
#include "engine/filter/StreamRun.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int streamed(const char* numbersPath, const char* segmentPath, const char* outputPath) {
  const auto start = Clock::now();
  tarvex::NumbersStream numbers;
  tarvex::SegmentSet segments;
  std::atomic<std::int32_t> processed{0};
  auto phase = Clock::now();
  numbers.open(numbersPath);
  segments.load(segmentPath);
  std::printf("open numbers, load segments: %.1f ms\n", msSince(phase));
  phase = Clock::now();
  const tarvex::StreamTotals totals =
      tarvex::streamFilter(numbers, segments, outputPath, processed, tarvex::CancelToken::never());
  std::printf("stream, filter and save: %.1f ms\n", msSince(phase));
  std::printf("lines=%lld segments=%d matches=%lld total_ms=%.1f\n", static_cast<long long>(totals.lines),
              segments.count(), static_cast<long long>(totals.kept), msSince(start));
  return 0;
}

int main(int argc, char** argv) {
  const bool streaming = argc == 5 && std::string(argv[1]) == "--stream";
  const bool loadOnly = argc == 3 && std::string(argv[1]) == "--load-only";
  if (argc == 3 && std::string(argv[1]) == "--touch-memory") {
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
    if (bytes == 0) return 0;
    // In huge pages, as the engine's big buffers are.
    tarvex::HugeBuffer memory;
    memory.reserve(bytes);
    std::memset(memory.data(), 1, bytes);
    // Read back, so the writes cannot be left out.
    return memory.data()[bytes / 2] == 1 ? 0 : 1;
  }
  if (argc != 4 && !loadOnly && !streaming) {
    std::fprintf(stderr,
                 "usage: %s NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE\n"
                 "       %s --stream NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE\n"
                 "       %s --load-only NUMBERS_FILE\n"
                 "       %s --touch-memory MIB\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
  }
  try {
    if (streaming) return streamed(argv[2], argv[3], argv[4]);
    const auto start = Clock::now();
    tarvex::LineList numbers;
    tarvex::SegmentSet segments;
    tarvex::KeptLines kept;
    std::atomic<std::int32_t> processed{0};
    std::atomic<bool> stop{false};

    auto phase = Clock::now();
    if (loadOnly) {
      numbers.load(argv[2]);
      std::printf("load numbers: %.1f ms\nlines=%d\n", msSince(phase), numbers.count());
      return 0;
    }
    numbers.load(argv[1]);
    std::printf("load numbers: %.1f ms\n", msSince(phase));
    phase = Clock::now();
    segments.load(argv[2]);
    std::printf("load segments: %.1f ms\n", msSince(phase));
    phase = Clock::now();
    tarvex::runFilter(numbers, segments, kept, argv[3], processed, tarvex::CancelToken(stop));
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
