// Fuzzes the filter run end to end: numbers through a real file, segments as
// editor lines, the output read back, against a reference filter written
// from the run's rules over the reference line split; on every scan kernel
// this CPU has, the loaded list in one piece and in pieces of a few bytes
// over several threads; streamed in such pieces, keeping the numbers not in
// the set or each number once where the input says so, whole and stopped
// at a piece, the stopped run keeping exactly the first lines it reports.

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <locale>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/LineScan.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/SegmentSet.h"
#include "engine/filter/StreamRun.h"
#include "fuzz/FuzzSupport.h"

using namespace tarvex;
using namespace tarvex::fuzz;

namespace {

// Input layout: splitSegmentsAndNumbers (FuzzSupport.h).
using Case = SegmentsAndNumbers;

Case parse(std::string_view input) { return splitSegmentsAndNumbers(input); }

// The run's rules, spelled out: prefix length from the smallest segment, each
// trimmed number cut to it and compared with every segment; with exclude the
// numbers that match none, with unique only the first of equal numbers.
std::string referenceOutput(const std::vector<std::string>& segments, const TextOrder& order,
                            const std::vector<std::string>& numbers, const FilterMode& mode = {},
                            std::size_t upTo = SIZE_MAX) {
  const std::string* smallest = nullptr;
  for (const std::string& s : segments) {
    if (smallest == nullptr || order.less(s, *smallest)) smallest = &s;
  }
  const std::size_t prefixLength = smallest->size();
  std::string out;
  std::set<std::string> written;
  for (std::size_t i = 0; i < numbers.size() && i < upTo; ++i) {
    const std::string number = referenceTrim(numbers[i]);
    const std::string prefix = number.substr(0, prefixLength);
    bool match = false;
    for (const std::string& s : segments) match = match || order.compare(s, prefix) == 0;
    if (match == mode.exclude) continue;
    if (mode.unique && !written.insert(number).second) continue;
    out += number + "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TextOrder order(std::locale::classic());
  const Case c = parse(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::string numbersPath = tempDir() + "/numbers.txt";
  const std::string outputPath = tempDir() + "/kept.txt";
  writeFile(numbersPath, c.numbersFile);
  std::remove(outputPath.c_str());

  // A numbers file starting with a UTF-16 byte-order mark is refused.
  const std::optional<std::vector<std::string>> numberLines = referenceListFile(c.numbersFile);
  LineList numbers;
  NumbersStream stream;
  try {
    numbers.load(numbersPath);
  } catch (const EngineError& e) {
    FUZZ_CHECK(!numberLines && e.cause() == EngineError::Cause::Utf16Text);
    bool refused = false;
    try {
      stream.open(numbersPath);
    } catch (const EngineError& s) {
      refused = s.cause() == EngineError::Cause::Utf16Text;
    }
    FUZZ_CHECK(refused);
    return 0;
  }
  stream.open(numbersPath);
  FUZZ_CHECK(stream.countLines() == static_cast<std::int64_t>(numberLines->size()));
  FUZZ_CHECK(numberLines.has_value());
  SegmentSet segments(order);
  segments.addLines(c.segments);

  // Leftovers of an earlier run: the run clears both. Each run is given a
  // fresh stop flag.
  KeptLines kept;
  kept.append("left over");
  std::atomic<std::int32_t> processed{-7};
  std::atomic<bool> stop{false};

  if (c.segments.empty()) {
    // No first segment: the run ends before examining anything.
    bool refused = false;
    try {
      runFilter(numbers, segments, kept, outputPath, processed, CancelToken(stop));
    } catch (const EngineError& e) {
      refused = std::string(e.what()) == "List index out of bounds (0)";
    }
    FUZZ_CHECK(refused);
    FUZZ_CHECK(processed.load() == 0);
    FUZZ_CHECK(kept.count() == 0);
    refused = false;
    try {
      streamFilter(stream, segments, outputPath, processed, CancelToken(stop));
    } catch (const EngineError& e) {
      refused = std::string(e.what()) == "List index out of bounds (0)";
    }
    FUZZ_CHECK(refused);
    FUZZ_CHECK(!pathExists(outputPath));
    return 0;
  }
  const std::string expected = referenceOutput(c.segments, order, *numberLines);
  // Pieces, threads and a mode chosen by content, so that a saved input
  // replays the same way.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  const FilterMode mode{((h >> 5) & 1) != 0, ((h >> 6) & 1) != 0};
  const std::string expectedInMode = referenceOutput(c.segments, order, *numberLines, mode);
  for (const ScanKernel& kernel : scanKernels()) {
    StreamSplit pieces;
    pieces.kernel = &kernel;
    runFilter(numbers, segments, kept, outputPath, processed, CancelToken(stop), pieces);
    FUZZ_CHECK(processed.load() == numbers.count());
    FUZZ_CHECK(kept.bytes() == expected);
    FUZZ_CHECK(readFile(outputPath) == expected);

    pieces.threads = 1 + h % 3;
    pieces.pieceBytes = 1 + (h >> 7) % 17;
    runFilter(numbers, segments, kept, outputPath, processed, CancelToken(stop), pieces);
    FUZZ_CHECK(processed.load() == numbers.count());
    FUZZ_CHECK(kept.bytes() == expected);

    // Streamed, in the mode: whole, then stopped once a piece chosen by
    // content is claimed.
    StreamTotals totals = streamFilter(stream, segments, outputPath, processed, CancelToken(stop), pieces, mode);
    FUZZ_CHECK(totals.lines == static_cast<std::int64_t>(numberLines->size()) && !totals.stopped);
    FUZZ_CHECK(processed.load() == totals.lines);
    FUZZ_CHECK(readFile(outputPath) == expectedInMode);
    const std::int64_t stopAt = (h >> 12) % (1 + static_cast<std::int64_t>(c.numbersFile.size() / pieces.pieceBytes));
    std::atomic<bool> stopHere{false};
    pieces.pieceClaimed = [&](std::int64_t piece) {
      if (piece == stopAt) stopHere = true;
    };
    totals = streamFilter(stream, segments, outputPath, processed, CancelToken(stopHere), pieces, mode);
    FUZZ_CHECK(processed.load() == totals.lines);
    FUZZ_CHECK(totals.lines <= static_cast<std::int64_t>(numberLines->size()));
    FUZZ_CHECK(readFile(outputPath) ==
               referenceOutput(c.segments, order, *numberLines, mode, static_cast<std::size_t>(totals.lines)));
  }
  return 0;
}
