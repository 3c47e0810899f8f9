// Fuzzes the runs in the number forms (--national, --column, --normalize)
// against the plain reference of tests/support/ReferenceForms.h: numbers
// through a real file, the loaded list in one piece and in pieces of a few
// bytes, streamed likewise with exclude and unique chosen by content, and
// stopped at a piece, the stopped run writing exactly what the reference
// writes for the lines it reports.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/LineScan.h"
#include "engine/filter/StreamRun.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/ReferenceForms.h"

using namespace tarvex;
using namespace tarvex::fuzz;

namespace {

// Input layout: one byte of form (bit 0 national, bit 1 column, bits 2-3
// the delimiter, bit 4 normalize, bits 5-7 the column's number less one),
// then segment lines and the numbers file as splitSegmentsAndNumbers
// (FuzzSupport.h) reads them.
struct Case {
  FilterMode mode;
  std::vector<std::string> segments;
  std::string numbersFile;
};

Case parse(std::string_view input) {
  Case c;
  static const char kDelimiters[] = {',', '\t', ';', '|'};
  const unsigned form = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
  if (!input.empty()) input.remove_prefix(1);
  c.mode.form.national = (form & 1) != 0;
  if ((form & 2) != 0) {
    c.mode.form.column = 1 + (form >> 5);
    c.mode.form.delimiter = kDelimiters[(form >> 2) & 3];
  }
  c.mode.form.normalize = (form & 16) != 0;
  SegmentsAndNumbers rest = splitSegmentsAndNumbers(input);
  c.segments = std::move(rest.segments);
  c.numbersFile = std::move(rest.numbersFile);
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TextOrder order(std::locale::classic());
  Case c = parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (c.segments.empty()) return 0;  // the plain fuzzer has the run without segments

  const std::string numbersPath = tempDir() + "/numbers.txt";
  const std::string outputPath = tempDir() + "/kept.txt";
  writeFile(numbersPath, c.numbersFile);
  LineList numbers;
  NumbersStream stream;
  try {
    numbers.load(numbersPath);
    stream.open(numbersPath);
  } catch (const EngineError&) {
    return 0;  // UTF-16: refused, as the plain fuzzer checks
  }
  SegmentSet segments(order);
  segments.addLines(c.segments);

  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  FilterMode plainMode;
  plainMode.form = c.mode.form;
  const std::string expected = test::referenceFormOutput(c.numbersFile, segments, plainMode);
  c.mode.exclude = ((h >> 5) & 1) != 0;
  c.mode.unique = ((h >> 6) & 1) != 0;
  const std::string expectedInMode = test::referenceFormOutput(c.numbersFile, segments, c.mode);

  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
  KeptLines kept;
  for (const ScanKernel& kernel : scanKernels()) {
    StreamSplit pieces;
    pieces.kernel = &kernel;
    runFilter(numbers, segments, kept, outputPath, processed, CancelToken(stop), pieces, FileEnv::standard(),
              c.mode.form);
    FUZZ_CHECK(processed.load() == numbers.count());
    FUZZ_CHECK(readFile(outputPath) == expected);

    pieces.threads = 1 + h % 3;
    pieces.pieceBytes = 1 + (h >> 7) % 17;
    runFilter(numbers, segments, kept, outputPath, processed, CancelToken(stop), pieces, FileEnv::standard(),
              c.mode.form);
    FUZZ_CHECK(readFile(outputPath) == expected);

    StreamTotals totals = streamFilter(stream, segments, outputPath, processed, CancelToken(stop), pieces, c.mode);
    FUZZ_CHECK(totals.lines == numbers.count() && !totals.stopped);
    FUZZ_CHECK(readFile(outputPath) == expectedInMode);

    const std::int64_t stopAt = (h >> 12) % (1 + static_cast<std::int64_t>(c.numbersFile.size() / pieces.pieceBytes));
    std::atomic<bool> stopHere{false};
    pieces.pieceClaimed = [&](std::int64_t piece) {
      if (piece == stopAt) stopHere = true;
    };
    totals = streamFilter(stream, segments, outputPath, processed, CancelToken(stopHere), pieces, c.mode);
    FUZZ_CHECK(processed.load() == totals.lines);
    FUZZ_CHECK(readFile(outputPath) ==
               test::referenceFormOutput(c.numbersFile, segments, c.mode, static_cast<std::size_t>(totals.lines)));
  }
  return 0;
}
