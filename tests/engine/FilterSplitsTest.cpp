// The ordered run split into pieces over several threads, through both
// runners and every scan kernel, against the plain reference filter
// (reference line split, trim, cut, SegmentSet's binary search): every
// split of the work gives the one-thread result.

#include <atomic>
#include <locale>
#include <string>
#include <vector>

#include "engine/filter/LineScan.h"
#include "tests/support/FilterRunners.h"
#include "tests/support/NumberTexts.h"
#include "tests/support/ReferenceFilter.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

// Gives the expected number of kept lines by counting CR LF pairs, since each kept line is written
// with one.
std::int32_t linesIn(const std::string& output) {
  std::int32_t n = 0;
  for (std::size_t p = 0; (p = output.find("\r\n", p)) != std::string::npos; p += 2) ++n;
  return n;
}

// One way to split the work. Only the thread count and the piece size differ between rows; text,
// segment sets and expected output are the same for all.
struct SplitCase {
  const char* name;
  unsigned threads;
  std::int64_t pieceBytes;  // 0 or less: counted back from the text's size
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class FilterSplits : public TempFolder, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(FilterSplits, EverySplitWritesTheOneThreadResult) {
  const SplitCase& c = GetParam();
  const std::string text = everyShape(31, 1000);
  const std::string numbersPath = writeFile("numbers.txt", text);
  const auto lines = static_cast<std::int64_t>(referenceLines(text).size());
  const std::int64_t size = static_cast<std::int64_t>(text.size());

  for (const std::vector<std::string>& segmentLines : kEverySegmentSet) {
    SegmentSet segments{TextOrder(std::locale::classic())};
    segments.addLines(segmentLines);
    // Worked out once per segment set from the text alone, without kernel, threads or pieces, so
    // every run below is held to the same string.
    const std::string expected = referenceOutput(text, segments);
    for (const ScanKernel& kernel : scanKernels()) {
      for (const Runner runner : {Runner::List, Runner::File}) {
        // Names the failing combination by the first line of its segment set, so each set in the
        // list must have at least one line.
        SCOPED_TRACE(std::string("segments starting ") + segmentLines.front() + ", " + kernel.name + ", " +
                     nameOf(runner));
        StreamSplit split;
        split.kernel = &kernel;
        split.threads = c.threads;
        // Resolves sizes relative to the text: -1 gives size - 1, which leaves one byte for a
        // second piece, and 0 gives the whole text as one piece. The text must be longer than the
        // amount taken off, or the cast would not yield a usable size.
        split.pieceBytes = static_cast<std::size_t>(c.pieceBytes > 0 ? c.pieceBytes : size + c.pieceBytes);
        // Starts below zero, so a runner that adds to the counter without resetting it misses the
        // line count.
        std::atomic<std::int32_t> processed{-3};
        std::atomic<bool> stop{false};
        const std::string out = writeFile("out.txt", "earlier output\r\n");
        const RunOutcome outcome = runWith(runner, numbersPath, segments, out, processed, CancelToken(stop), split);
        EXPECT_EQ(processed.load(), lines);
        EXPECT_EQ(outcome.lines, lines);
        // Compared inside EXPECT_TRUE so that a mismatch prints the first 400 characters instead
        // of two whole outputs.
        EXPECT_TRUE(readFile(out) == expected) << visible(readFile(out)).substr(0, 400);
        EXPECT_EQ(outcome.kept, linesIn(expected));
      }
    }
  }
}

// With one-byte pieces a border falls inside every CR LF pair and inside every line longer than
// one byte. Sizes 63, 64 and 65 put the borders just below, at and just above a multiple of 64.
// The last rows cover a tiny final piece, a single exact piece and a piece size meant to exceed
// the text, with more threads than pieces.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterSplits,
    ::testing::Values(SplitCase{"OneThreadDefaultPieces", 1, RunSplit::kDefaultPieceBytes},
                      SplitCase{"EveryCoreDefaultPieces", 0, RunSplit::kDefaultPieceBytes},
                      SplitCase{"OneThreadOneBytePieces", 1, 1},
                      SplitCase{"TwoThreadsOneBytePieces", 2, 1},
                      SplitCase{"ThreeThreadsTwoBytePieces", 3, 2},
                      SplitCase{"TwoThreadsPiecesOf63", 2, 63},
                      SplitCase{"TwoThreadsPiecesOf64", 2, 64},
                      SplitCase{"ThreeThreadsPiecesOf65", 3, 65},
                      SplitCase{"EightThreadsPiecesOf7", 8, 7},
                      SplitCase{"TwoThreadsOneByteLeftOver", 2, -1},
                      SplitCase{"TwoThreadsOnePiece", 2, 0},
                      SplitCase{"FourThreadsPieceLongerThanTheText", 4, 1 << 20}),
    [](const ::testing::TestParamInfo<SplitCase>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
