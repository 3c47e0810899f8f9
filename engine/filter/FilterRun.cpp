#include "engine/filter/FilterRun.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "engine/filter/DigitPrefixTable.h"
#include "engine/base/EngineError.h"
#include "engine/base/Parallel.h"
#include "engine/filter/RunChunks.h"
#include "engine/filter/SegmentLookup.h"

namespace tarvex {

namespace {

// Lines between two progress reports: often enough for a once-a-second
// display and a prompt stop of the other threads, rare enough to cost
// nothing.
constexpr std::int32_t kReportLines = 4096;

void filterChunks(RunChunks& chunks, const LineList& numbers, SegmentLookup& lookup,
                  std::size_t prefixLength, CancelToken stopRequested, bool exclude) {
  RunChunks::Chunk chunk;
  while (chunks.claim(chunk, stopRequested)) {
    std::size_t pos = chunk.start;
    std::int32_t done = 0;
    while (done < chunk.lines && !chunks.abandoned()) {
      const std::int32_t want = std::min(kReportLines, chunk.lines - done);
      const std::int32_t examined = filterLines(numbers.text(), pos, want,
                                                prefixLength, lookup, *chunk.out, stopRequested, exclude);
      done += examined;
      if (examined < want) break;
      chunks.progress(chunk, done);
    }
    chunks.finish(chunk, done);
    if (done < chunk.lines) return;
  }
}

}  // namespace

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               CancelToken stopRequested, const FilterSplit& split, const FilterMode& mode,
               FileEnv& env) try {
  processedCount.store(0, std::memory_order_relaxed);
  kept.clear();
  const std::size_t prefixLength = segments.prefixLength();

  // The count cannot change under the run (the run owns the list), so
  // reading it once is reading it anew on every pass.
  if (numbers.count() > 0) {
    DigitPrefixTable digits(segments, prefixLength);
    const std::int32_t chunkLines = std::max<std::int32_t>(1, split.chunkLines);
    const std::int64_t chunkCount = (std::int64_t{numbers.count()} + chunkLines - 1) / chunkLines;
    unsigned threads = split.threads != 0 ? split.threads : std::thread::hardware_concurrency();
    threads = static_cast<unsigned>(std::clamp<std::int64_t>(threads, 1, chunkCount));
    RunChunks chunks(numbers, chunkLines, threads, kept, processedCount);

    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
      try {
        SegmentLookup lookup(segments, digits);
        filterChunks(chunks, numbers, lookup, prefixLength, stopRequested, mode.exclude);
      } catch (...) {
        {
          const std::lock_guard lock(failureMutex);
          if (!failure) failure = std::current_exception();
        }
        chunks.abandon();
      }
    };
    inParallel(threads, [&](std::size_t) { work(); });
    if (failure) std::rethrow_exception(failure);
    chunks.complete();
  }
  if (mode.unique) kept.dropRepeats();
  kept.save(outputPath, env);
} catch (const std::bad_alloc&) {
  // The kept numbers or the lookup tables outgrew the memory.
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
