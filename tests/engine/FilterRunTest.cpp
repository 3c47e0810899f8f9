// The filter run over real files, through both runners (a list in memory,
// the file streamed) and every scan kernel this CPU has: the prefix length
// rules, trimming, order and duplicates, the modes of the streamed run, and
// the failure paths. (Stops: StopTest.cpp.)

#include <atomic>
#include <string>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/filter/LineScan.h"
#include "engine/text/Trim.h"
#include "tests/support/FilterRunners.h"
#include "tests/support/ReferenceLines.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

// One row of the table. The file texts are raw bytes, so a row can mix line ends and control bytes
// on the way in, while expected output ends its lines with CR LF. The prefix length is checked on
// the segment set alone, before a run, so a wrong length shows apart from a wrong output.
struct RunCase {
  const char* name;
  Lines segments;
  std::string numbersFile;
  std::size_t prefixLength;
  std::string expectedOutput;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the struct's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// TempFolder already is a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class FilterRunTable : public TempFolder, public ::testing::WithParamInterface<RunCase> {};

// Counts CR LF pairs, stepping two bytes past each one found: "a\r\n\r\n" gives 2, an empty output
// gives 0. Text after the last pair is not counted, so this fits only output whose lines all end
// in CR LF.
std::int32_t linesIn(const std::string& output) {
  std::int32_t lines = 0;
  for (std::size_t p = 0; (p = output.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  return lines;
}

TEST_P(FilterRunTable, WritesTheExpectedOutput) {
  const RunCase& c = GetParam();
  const std::string numbersPath = writeFile("numbers.txt", c.numbersFile);
  // The classic locale keeps the order of the segments, and with it the prefix length, independent
  // of the machine's settings.
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(c.segments);
  // The length comes from the segment that sorts first, not from the first one added: {"1381503",
  // "138"} must give 3.
  EXPECT_EQ(segments.prefixLength(), c.prefixLength);
  LineList numbers;
  numbers.load(numbersPath);

  // The segment set and the loaded list are built once and shared by the passes; the kept lines,
  // the counter and the output files are set up anew, so no kernel can pass on the result of
  // another.
  for (const ScanKernel& kernel : scanKernels()) {
    SCOPED_TRACE(kernel.name);
    StreamSplit split;
    split.kernel = &kernel;
    // The list runner's ResultList as it came from the previous run.
    KeptLines kept;
    kept.append("left over from the previous run");
    // An impossible count to start from: a run that added to the counter without resetting it
    // would end 5 short of the number of lines.
    std::atomic<std::int32_t> processed{-5};
    std::atomic<bool> stop{false};
    // The output file already has content, so a run that appended, or that left the file alone
    // when nothing matched, would fail the comparison.
    const std::string out = writeFile("out.txt", "earlier output\r\n");
    runFilter(numbers, segments, kept, out, processed, CancelToken(stop), split);
    EXPECT_EQ(visible(readFile(out)), visible(c.expectedOutput));
    // The list runner gives its result twice, in the file and in memory, and both must hold the
    // same bytes with the stale line gone.
    EXPECT_EQ(visible(kept.bytes()), visible(c.expectedOutput));
    EXPECT_EQ(processed.load(), numbers.count());
    EXPECT_EQ(kept.count(), linesIn(c.expectedOutput));

    const std::string streamed = writeFile("streamed.txt", "earlier output\r\n");
    // The streamed run reads the numbers from their path instead of the loaded list. It writes to
    // a file of its own, so what the list runner wrote cannot stand in for its output.
    const RunOutcome outcome = runWith(Runner::File, numbersPath, segments, streamed, processed, CancelToken(stop), split);
    EXPECT_EQ(visible(readFile(streamed)), visible(c.expectedOutput));
    EXPECT_EQ(outcome.lines, numbers.count());
    EXPECT_EQ(outcome.kept, linesIn(c.expectedOutput));
  }
}

// The rows turn on one rule: trim the line, cut it to the prefix length, look the cut up in the
// set. With {"139", "1381503"}, "1381503" sorts first and the length is 7. "13912345678" is then
// cut to "1391234", which is no segment, and is dropped; the line "139" is shorter than 7, stays
// whole and matches. With {"1381503", "137"} the length is 3, so even the line "1381503" is cut to
// "138" and dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterRunTable,
    ::testing::Values(
        RunCase{"KeepsMatchesTrimmedInInputOrder",
                {"1381503", "1391503"},
                "13815030001\r\n  13915030002  \r\n13700000003\r\n",
                7,
                "13815030001\r\n13915030002\r\n"},
        RunCase{"ShorterSegmentSortsFirstAndSetsTheLength",
                {"1381503", "138"},
                "13812345678\r\n13815030000\r\n13912345678\r\n138\r\n13\r\n",
                3,
                "13812345678\r\n13815030000\r\n138\r\n"},
        RunCase{"LongerSegmentNeverMatchesAFullNumber",
                {"1381503", "137"},
                "13815030000\r\n13700000000\r\n1381503\r\n",
                3,
                "13700000000\r\n"},
        RunCase{"FirstInOrderNotShortestSetsTheLength",
                {"139", "1381503"},
                "13815030000\r\n13912345678\r\n139\r\n13\r\n1381503\r\n1391\r\n",
                7,
                "13815030000\r\n139\r\n1381503\r\n"},
        RunCase{"EmptySegmentMatchesEveryLineBlanksIncluded",
                {"1381503", ""},
                "13700000000\r\n\r\n  \t \r\nabc\r\n 1 \r\n",
                0,
                "13700000000\r\n\r\n\r\nabc\r\n1\r\n"},
        RunCase{"TrimsBytesUpTo32FromBothEndsOnly",
                {""},
                "\t\x01 13 8\x1f\r\n\x7f" "138\x7f\r\n\xa0" "138\xa0\r\n \xff \r\n\x0b\x0c\r\n",
                0,
                "13 8\r\n\x7f" "138\x7f\r\n\xa0" "138\xa0\r\n\xff\r\n\r\n"},
        RunCase{"InnerBlankKeptAndCounted",
                {"1381503"},
                "1381503 0001\r\n138 15030001\r\n",
                7,
                "1381503 0001\r\n"},
        RunCase{"TrimmedNumberIsCutNotTheRawLine",
                {"1381503"},
                "   13815030001\r\n\t1381503\r\n \t 138150\r\n",
                7,
                "13815030001\r\n1381503\r\n"},
        RunCase{"SegmentBlanksAreNotTrimmed",
                {"138 "},
                "138 5\r\n1385\r\n 138 \r\n138 \r\n",
                4,
                "138 5\r\n"},
        RunCase{"DuplicatesKept",
                {"1391503", "1381503"},
                "13915030002\r\n13815030001\r\n13915030002\r\n13915030002\r\n",
                7,
                "13915030002\r\n13815030001\r\n13915030002\r\n13915030002\r\n"},
        RunCase{"LettersIgnoreCaseAndAreWrittenAsTheyStood",
                {"abc1503"},
                "ABC15030001\r\nAbc15039999\r\nabd15030000\r\nabc1503\r\n",
                7,
                "ABC15030001\r\nAbc15039999\r\nabc1503\r\n"},
        RunCase{"NoMatches", {"1381503"}, "13700000000\r\n\r\n", 7, ""},
        RunCase{"EmptyNumbersListWritesAnEmptyFile", {"1381503"}, "", 7, ""},
        RunCase{"NumbersWithoutFinalLineEndAndOtherEnds",
                {"1381503"},
                "13815030001\n13815030002\r13815030003",
                7,
                "13815030001\r\n13815030002\r\n13815030003\r\n"}),
    [](const ::testing::TestParamInfo<RunCase>& paramInfo) { return std::string(paramInfo.param.name); });

// The streamed run's modes (the command line's): the numbers not in the
// set, and each kept number once at its first place.
struct ModeCase {
  const char* name;
  Lines segments;
  std::string numbersFile;
  // Two flags in order: the first keeps the numbers that are not in the set, the second keeps each
  // kept number once. Both may be on together.
  FilterMode mode;
  std::string expectedOutput;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FilterModeTable : public TempFolder, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FilterModeTable, WritesTheExpectedOutput) {
  const ModeCase& c = GetParam();
  const std::string numbersPath = writeFile("numbers.txt", c.numbersFile);
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(c.segments);
  for (const ScanKernel& kernel : scanKernels()) {
    // Pieces of two bytes on two threads put repeats in other pieces than
    // their first place.
    for (const std::size_t piece : {RunSplit::kDefaultPieceBytes, std::size_t{2}}) {
      SCOPED_TRACE(std::string(kernel.name) + ", pieces of " + std::to_string(piece));
      StreamSplit split;
      split.kernel = &kernel;
      split.threads = 2;
      split.pieceBytes = piece;
      std::atomic<std::int32_t> processed{0};
      std::atomic<bool> stop{false};
      const std::string out = writeFile("out.txt", "earlier output\r\n");
      // The mode is the last argument; the calls in the table above leave it out and get the plain
      // filter.
      const RunOutcome outcome = runWith(Runner::File, numbersPath, segments, out, processed, CancelToken(stop), split, c.mode);
      EXPECT_EQ(visible(readFile(out)), visible(c.expectedOutput));
      // Lines are counted whether kept or not: the row with the empty segment reads 2 lines and
      // keeps 0.
      EXPECT_EQ(outcome.lines, static_cast<std::int64_t>(referenceLines(c.numbersFile).size()));
      EXPECT_EQ(outcome.kept, linesIn(c.expectedOutput));
    }
  }
}

// Repeats are found after trimming, so " 13915030002\t" falls to the earlier "13915030002".
// Matching ignores case but the repeat check does not: "ABC15030001" and "abc15030001" both match
// "abc1503" and both stay. An empty line is a value like the others and is kept once. An empty
// segment makes the prefix length 0, so every line matches and excluding leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterModeTable,
    ::testing::Values(
        ModeCase{"ExcludeKeepsTheOthersTrimmedInOrder",
                 {"1381503", "1391503"},
                 "13815030001\r\n 13700000001 \r\n13915030002\r\n13600000002\r\n13700000001\r\n",
                 {true, false},
                 "13700000001\r\n13600000002\r\n13700000001\r\n"},
        ModeCase{"ExcludeComparesLettersWithoutCase",
                 {"abc1503"},
                 "ABC15030001\r\nabd15030000\r\n",
                 {true, false},
                 "abd15030000\r\n"},
        ModeCase{"ExcludeWithTheEmptySegmentKeepsNothing", {"", "1381503"}, "13700000000\r\n\r\n", {true, false}, ""},
        ModeCase{"UniqueKeepsTheFirstPlace",
                 {"1381503", "1391503"},
                 "13915030002\r\n13815030001\r\n 13915030002\t\r\n13815030001\r\n13915030003\r\n"
                 "13915030002\r\n",
                 {false, true},
                 "13915030002\r\n13815030001\r\n13915030003\r\n"},
        ModeCase{"UniqueComparesBytesNotCase",
                 {"abc1503"},
                 "ABC15030001\r\nabc15030001\r\nABC15030001\r\n",
                 {false, true},
                 "ABC15030001\r\nabc15030001\r\n"},
        ModeCase{"UniqueTellsPrefixesApart",
                 {""},
                 "1\r\n12\r\n1\r\n\r\n123456789012345678\r\n12345678901234567\r\n\r\n12\r\n",
                 {false, true},
                 "1\r\n12\r\n\r\n123456789012345678\r\n12345678901234567\r\n"},
        ModeCase{"ExcludeAndUnique",
                 {"1381503"},
                 "13700000001\r\n13815030001\r\n13700000001\r\n13600000002\r\n",
                 {true, true},
                 "13700000001\r\n13600000002\r\n"}),
    [](const ::testing::TestParamInfo<ModeCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(FilterRunRules, TrimRemovesBytesUpTo32FromBothEnds) {
  // The fields are std::string so that the last row, built with an explicit length of 3, can hold
  // NUL bytes. Literals are split after an escape where the next character is a digit that the
  // escape would otherwise swallow, as in "\x7f" "1".
  const struct {
    std::string raw;
    std::string trimmed;
  } cases[] = {
      {" 138 ", "138"},
      {"\t\x01\x1f 1 3\t8 \r\n", "1 3\t8"},
      {"\x7f" "1\x7f", "\x7f" "1\x7f"},      // DEL is above 32
      {"\xa0" "1\xa0", "\xa0" "1\xa0"},      // high bytes are not negative
      {"\x20\x21\x20", "\x21"},
      {" \t\r\n", ""},
      {"", ""},
      {std::string("\0" "1\0", 3), "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visible(trimControlAndBlank(c.raw)), visible(c.trimmed)) << visible(c.raw);
  }
}

// GoogleTest builds a new fixture object for each test, so each one starts with no segments, a
// list that was never loaded and a stop flag that is off.
class FilterRun : public TempFolder {
 protected:
  SegmentSet segments{TextOrder(std::locale::classic())};
  LineList numbers;
  KeptLines kept;
  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
};

TEST_F(FilterRun, EmptySegmentSetThrowsBeforeExaminingAnything) {
  numbers.load(writeFile("numbers.txt", "13815030001\r\n13915030002\r\n"));
  kept.append("stale");
  // Leftovers in the counter and the kept lines show that the failing run clears both before it
  // throws.
  processed = 7;
  const std::string out = path("out.txt");
  const std::string existing = writeFile("existing.txt", "earlier\r\n");
  // One target does not exist yet and one holds text, to show that the failure neither creates a
  // file nor empties one.
  for (const std::string& target : {out, existing}) {
    try {
      runFilter(numbers, segments, kept, target, processed, CancelToken(stop));
      ADD_FAILURE() << "the run did not fail";
    } catch (const EngineError& e) {
      // Two numbers are loaded, so index 0 can only be missing from the segment set, whose first
      // entry sets the prefix length.
      EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
    EXPECT_EQ(processed.load(), 0);
    EXPECT_EQ(kept.count(), 0);
    EXPECT_EQ(kept.bytes(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(readFile(existing), "earlier\r\n");
}

// A list that was never loaded counts as empty, not as an error: the run succeeds and empties the
// old output. It still needs a segment, since an empty set would throw.
TEST_F(FilterRun, NeverLoadedNumbersListWritesAnEmptyFile) {
  segments.addLines({"1381503"});
  const std::string out = writeFile("out.txt", "earlier\r\n");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_EQ(readFile(out), "");
  EXPECT_EQ(processed.load(), 0);
  EXPECT_EQ(kept.count(), 0);
}

TEST_F(FilterRun, SecondRunStartsFromScratch) {
  numbers.load(writeFile("numbers.txt", "13815030001\r\n13915030002\r\n"));
  segments.addLines({"1381503"});
  const std::string out = path("out.txt");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  // This adds to the set, so the second run matches both segments. Had it carried on from the
  // first run, it would end with 3 kept lines and a count of 4 instead of 2 and 2.
  segments.addLines({"1391503"});
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_EQ(readFile(out), "13815030001\r\n13915030002\r\n");
  EXPECT_EQ(kept.count(), 2);
  EXPECT_EQ(processed.load(), 2);
}

}  // namespace
}  // namespace tarvex::test
