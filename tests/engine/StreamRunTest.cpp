// The streaming run against the run over a loaded list and against the
// plainest reading of the rules: every line end, NUL, trim, prefix length
// and letter case of the table, with pieces so small that a piece boundary
// falls on every byte, on every scan kernel; a file changed under the run;
// the counting pass; the failures. (Stops: StopTest.cpp.)

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/files/NumbersStream.h"
#include "engine/filter/StreamRun.h"
#include "engine/filter/LineScan.h"
#include "tests/support/NumberTexts.h"
#include "tests/support/ReferenceFilter.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

// Runs streamFilter over small files and compares the saved output, the line count and the
// published progress with a plain reference filter. The table test sends each StreamCase through a
// loaded list first, then through the stream with different modes, piece sizes, thread counts and
// scan kernels, all of which must agree. The StreamRun tests share one segment set and act on the
// file or its output path: the file changes size while it is read, the run is refused, or the
// output takes the place of its own input. An output file present beforehand shows whether a run
// replaced it or left it alone.
struct StreamCase {
  const char* name;
  Lines segments;
  std::string file;
};

// Shows a failing case by its name; the file text may hold NUL and control characters.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// Texts holding a NUL are given with their length, since a plain literal would end at the first
// one. The literals are also split after an escape when a digit follows: "\0" and "30002" written
// together would be read as the octal escape \030, and "\xBF" would take in the digits behind it.
const StreamCase kCases[] = {
    {"MixedLineEnds", {"1381503", "1391503"},
     "13815030001\r\n13915030002\n\r13815030003\r13700000000\n\n1381503\r\n13915039999"},
    {"CrLfAndLfCrPairs", {"138"}, "138\r\n\r\n138\n\r\r\n\n\r138a\r\r138\n\n"},
    {"NulEndsTheText", {"138"}, std::string("13815030001\n138150\0" "30002\n13815030003\n", 33)},
    {"NulRightAfterALineEnd", {"138"}, std::string("1381\r\n\0" "1382\r\n", 13)},
    {"NulAtTheStart", {"138"}, std::string("\0" "1381\n", 6)},
    {"TrimsBlanksAndControls", {"1381503"}, "  13815030001\t\r\n\x01\x02" "13815030002 \n \n\t\r\x1f 1381503 \x7f\n"},
    {"Utf8MarkIsNoPartOfTheFirstLine", {"138"}, "\xEF\xBB\xBF" "13815030001\n\xEF\xBB\xBF" "138\n"},
    {"LettersAndDigits", {"13a", "abc", "ABC"}, "abcdef\n13a999\nabd\nABCD\naBc\n13A\n"},
    {"OneDigitPrefix", {"1"}, "1\n2\n10\n 1 \n01\n"},
    {"EmptySegmentKeepsEveryLine", {"", "138"}, "a\n\n  \n138\n"},
    {"LongLinesAcrossManyPieces",
     {"1381503"},
     "1381503" + std::string(300, '7') + "\r\n" + std::string(200, ' ') + "1381503x\n" + std::string(500, '9') + "\n"},
    {"OnlyLineEnds", {"1"}, "\r\n\r\n\n\r"},
    {"EmptyFile", {"138"}, ""},
    {"MarkOnly", {"138"}, "\xEF\xBB\xBF"},
};

class StreamRunTable : public TempFolder, public ::testing::WithParamInterface<StreamCase> {
 protected:
  // Opens the file anew for each run and starts from an output that already has content, so text
  // that was left over would spoil the comparison. The progress starts at -5, a value no run can
  // report, which shows that the run stored its own count.
  std::string streamed(const std::string& numbersPath, const SegmentSet& segments, const StreamSplit& split,
                       FilterMode mode, StreamTotals* totals = nullptr) {
    NumbersStream numbers;
    numbers.open(numbersPath);
    std::atomic<std::int32_t> processed{-5};
    const std::string out = writeFile("streamed.txt", "earlier output\r\n");
    const StreamTotals t = streamFilter(numbers, segments, out, processed, CancelToken::never(), split, mode);
    EXPECT_EQ(processed.load(), t.lines);
    if (totals != nullptr) *totals = t;
    return readFile(out);
  }
};

TEST_P(StreamRunTable, EqualsTheLoadedRunAndTheRulesAtEveryPieceSize) {
  const StreamCase& c = GetParam();
  const std::string numbersPath = writeFile("numbers.txt", c.file);
  // The classic locale fixes the order of letters, so the cases do not depend on the machine's
  // settings.
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(c.segments);
  // Gives the expected number of lines, which the streamed runs and the counting pass are both
  // held to.
  const auto reference = referenceListFile(c.file);
  ASSERT_TRUE(reference.has_value());

  {
    LineList loaded;
    loaded.load(numbersPath);
    KeptLines kept;
    std::atomic<std::int32_t> processed{0};
    const std::string loadedOut = path("loaded.txt");
    runFilter(loaded, segments, kept, loadedOut, processed, CancelToken::never());
    ASSERT_EQ(visible(readFile(loadedOut)), visible(referenceOutput(c.file, segments)));
  }
  for (const FilterMode mode : {FilterMode{}, FilterMode{true, false}, FilterMode{false, true}}) {
    // Worked out once for each mode: piece size, threads and kernel may change how the text is
    // read but never the result.
    const std::string expected = referenceOutput(c.file, segments, mode);

    // Pieces of one byte put a boundary everywhere; longer ones make lines
    // span several pieces, or none.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                    std::size_t{7}, std::size_t{16}, c.file.size() + 1}) {
      // With the whole-file piece, size + 1 keeps the piece at 1 byte even for the empty file. At
      // 16 bytes the line of 500 nines still runs through more than thirty pieces, so a line's
      // start and end are often seen by different workers.
      for (const unsigned threads : {1u, 3u}) {
       // Three modes, seven piece sizes and two thread counts make 42 runs of each case for a
       // kernel.
       for (const ScanKernel& kernel : scanKernels()) {
        SCOPED_TRACE("piece " + std::to_string(piece) + ", threads " + std::to_string(threads) +
                     ", exclude " + std::to_string(mode.exclude) + ", unique " + std::to_string(mode.unique) +
                     ", " + kernel.name);
        StreamTotals totals;
        StreamSplit split;
        split.threads = threads;
        split.pieceBytes = piece;
        split.kernel = &kernel;
        // Ends the case at the first difference, with the trace naming the combination, where
        // EXPECT would repeat one fault for many of them.
        ASSERT_EQ(visible(streamed(numbersPath, segments, split, mode, &totals)), visible(expected));
        // Counts the lines read, not those kept, so it is the same in each mode.
        EXPECT_EQ(totals.lines, static_cast<std::int64_t>(reference->size()));
        EXPECT_FALSE(totals.stopped);
       }
      }
    }
  }
  NumbersStream numbers;
  numbers.open(numbersPath);
  EXPECT_EQ(numbers.countLines(), static_cast<std::int64_t>(reference->size()));
}

INSTANTIATE_TEST_SUITE_P(Table, StreamRunTable, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class StreamRun : public TempFolder {
 protected:
  SegmentSet segments{TextOrder(std::locale::classic())};
  // Not reset between the runs of a loop, so a check against it relies on each run storing its own
  // count.
  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
  // The base class goes first, because it prepares the folder the tests write to.
  void SetUp() override {
    TempFolder::SetUp();
    segments.addLines(plainSegments());
  }
};

#ifndef _WIN32
// Another program that ignores the lock shortens or lengthens the file while
// the run reads it (Windows share modes keep such writers out).
TEST_F(StreamRun, FileChangedDuringTheRunEndsWhereTheFileEnds) {
  const std::string text = plainNumbers(5, 20000);
  const std::string more = plainNumbers(6, 5000);
  // Cut on a line boundary, so the shorter file's lines are the first of
  // the old ones.
  const struct {
    const char* name;
    bool grow;
    // Read just for the two changes that cut the file. The + 1 keeps the line end that was found,
    // so the shortened file ends with a whole line.
    std::size_t cutTo;
  } kChanges[] = {{"shortened", false, text.find('\n', text.size() / 2) + 1}, {"emptied", false, 0}, {"grown", true, 0}};
  for (const auto& change : kChanges) {
    for (const std::int64_t at : {1, 3}) {
      SCOPED_TRACE(std::string(change.name) + " at piece " + std::to_string(at));
      // Written again each time, because the previous round changed the file's size.
      const std::string numbersPath = writeFile("numbers.txt", text);
      NumbersStream numbers;
      numbers.open(numbersPath);
      // Counted before the change, so the run that follows meets a file that no longer matches
      // what this pass saw.
      EXPECT_EQ(numbers.countLines(), 20000);
      StreamSplit split;
      split.threads = 2;
      split.pieceBytes = 16 << 10;
      // Called as a worker claims a piece. With two workers the other one may be in the middle of
      // its own piece when the size changes, so the number of lines read is not fixed.
      split.pieceClaimed = [&](std::int64_t piece) {
        if (piece != at) return;
        if (change.grow) {
          // The temporary stream is closed at the end of this statement, so the added lines are in
          // the file before the worker goes on to read its piece.
          std::ofstream(pathOf(numbersPath), std::ios::binary | std::ios::app) << more;
        } else {
          std::filesystem::resize_file(pathOf(numbersPath), change.cutTo);
        }
      };
      const std::string out = path("out.txt");
      const StreamTotals totals = streamFilter(numbers, segments, out, processed, CancelToken(stop), split);
      // The lines read before the change are the old ones, those after it
      // the new ones, which start with the same lines.
      const std::string longer = change.grow ? readFile(numbersPath) : text;
      // Just an upper bound, as a cut may come before or after a given piece was read.
      EXPECT_LE(totals.lines, static_cast<std::int64_t>(referenceLines(longer).size()));
      if (change.grow) {
        // Lines added at the end must not cost any of the old ones; how many of the new ones are
        // read is left open.
        EXPECT_GE(totals.lines, 20000);
      }
      EXPECT_EQ(processed.load(), totals.lines);
      // Whatever the count, the output has to be the filtered form of exactly that many first
      // lines. A shortened file is a prefix of the old text, so the old text serves as the
      // reference for it too.
      EXPECT_EQ(readFile(out), referenceOutput(longer, segments, {}, static_cast<std::size_t>(totals.lines)));
    }
  }
}
#endif

TEST_F(StreamRun, FailuresLeaveTheOutputAsItWas) {
  const std::string numbersPath = writeFile("numbers.txt", "13800001234\n13800001235\n13800001236\n");
  const std::string out = writeFile("out.txt", "earlier output\r\n");
  const struct {
    const char* name;
    // The file has three lines, so 2 is passed by the last one and 10 leaves the row to fail for
    // its own reason.
    std::int64_t maxLines;
    bool emptySet;
    std::string output;
    EngineError::Kind kind;
  } kRows[] = {
      {"too many lines", 2, false, out, EngineError::Kind::TooManyLines},
      {"no segments", 10, true, out, EngineError::Kind::IndexOutOfBounds},
      {"no such folder", 10, false, path("missing/out.txt"), EngineError::Kind::CannotCreate},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    NumbersStream numbers;
    numbers.open(numbersPath, row.maxLines);
    SegmentSet none{TextOrder(std::locale::classic())};
    try {
      streamFilter(numbers, row.emptySet ? none : segments, row.output, processed, CancelToken(stop));
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), row.kind) << e.what();
    }
    EXPECT_EQ(readFile(out), "earlier output\r\n");
    // Two entries are numbers.txt and out.txt: no temporary file stays behind, and the missing
    // folder is not made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pathOf(path(""))), {}), 2);
  }
}

TEST_F(StreamRun, CountPassRefusesTooManyLinesAndUtf16Text) {
  NumbersStream numbers;
  // The third line has no line end and still counts, which takes the file past the limit of 2.
  // Opening succeeds; it is the counting that refuses.
  numbers.open(writeFile("numbers.txt", "1\n2\n3"), 2);
  try {
    numbers.countLines();
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), EngineError::Kind::TooManyLines);
  }
  try {
    // The bytes FF FE mark UTF-16 text, which is refused on opening, before any line is counted.
    numbers.open(writeFile("utf16.txt", std::string("\xFF\xFE" "1\0\n\0", 6)));
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.cause(), EngineError::Cause::Utf16Text);
  }
  // The stream had numbers.txt open before, so a refused open must not leave it on the earlier
  // file either.
  EXPECT_FALSE(numbers.isOpen());
}

TEST_F(StreamRun, OutputMayReplaceTheFileBeingRead) {
  const std::string text = plainNumbers(3, 5000);
  const std::string numbersPath = writeFile("numbers.txt", text);
  NumbersStream numbers;
  numbers.open(numbersPath);
  StreamSplit split;
  split.pieceBytes = 4096;
  // The output path is the file the stream still has open. Writing to it in place would let later
  // pieces read text already filtered, so the result is right only if the old content stays
  // readable until the last piece is done.
  streamFilter(numbers, segments, numbersPath, processed, CancelToken(stop), split);
  EXPECT_EQ(readFile(numbersPath), referenceOutput(text, segments, {}));
}

}  // namespace
}  // namespace tarvex::test
