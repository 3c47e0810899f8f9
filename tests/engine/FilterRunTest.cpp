// The filter run over real files: the prefix length rules, trimming, order
// and duplicates, the failure paths, and a stop from another thread.

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

struct RunCase {
  const char* name;
  Lines segments;
  std::string numbersFile;
  std::size_t prefixLength;
  std::string expectedOutput;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class FilterRunTable : public TempFolder, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FilterRunTable, WritesTheExpectedOutput) {
  const RunCase& c = GetParam();
  LineList numbers;
  numbers.load(writeFile("numbers.txt", c.numbersFile));
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(c.segments);
  EXPECT_EQ(segments.prefixLength(), c.prefixLength);

  KeptLines kept;
  kept.append("left over from the previous run");
  std::atomic<std::int32_t> processed{-5};
  std::atomic<bool> stop{false};
  const std::string out = writeFile("out.txt", "earlier output\r\n");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));

  EXPECT_EQ(visible(readFile(out)), visible(c.expectedOutput));
  EXPECT_EQ(visible(kept.bytes()), visible(c.expectedOutput));
  EXPECT_EQ(processed.load(), numbers.count());
  std::int32_t lines = 0;
  for (std::size_t p = 0; (p = c.expectedOutput.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(kept.count(), lines);
}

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
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The command line's modes: the numbers not in the set, and each kept
// number once at its first place. Chunks of two lines on two threads put
// repeats in other chunks than their first place.
struct ModeCase {
  const char* name;
  Lines segments;
  std::string numbersFile;
  FilterMode mode;
  std::string expectedOutput;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FilterModeTable : public TempFolder, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FilterModeTable, WritesTheExpectedOutput) {
  const ModeCase& c = GetParam();
  LineList numbers;
  numbers.load(writeFile("numbers.txt", c.numbersFile));
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(c.segments);
  for (const FilterSplit split : {FilterSplit{}, FilterSplit{2, 2}}) {
    KeptLines kept;
    std::atomic<std::int32_t> processed{0};
    std::atomic<bool> stop{false};
    const std::string out = writeFile("out.txt", "earlier output\r\n");
    runFilter(numbers, segments, kept, out, processed, CancelToken(stop), split, c.mode);
    EXPECT_EQ(visible(readFile(out)), visible(c.expectedOutput)) << split.chunkLines;
    EXPECT_EQ(processed.load(), numbers.count());
    std::int32_t lines = 0;
    for (std::size_t p = 0; (p = c.expectedOutput.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(kept.count(), lines);
  }
}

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
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(FilterRunRules, TrimRemovesBytesUpTo32FromBothEnds) {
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
  processed = 7;
  const std::string out = path("out.txt");
  const std::string existing = writeFile("existing.txt", "earlier\r\n");
  for (const std::string& target : {out, existing}) {
    try {
      runFilter(numbers, segments, kept, target, processed, CancelToken(stop));
      ADD_FAILURE() << "the run did not fail";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), "List index out of bounds (0)");
    }
    EXPECT_EQ(processed.load(), 0);
    EXPECT_EQ(kept.count(), 0);
    EXPECT_EQ(kept.bytes(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(readFile(existing), "earlier\r\n");
}

TEST_F(FilterRun, NeverLoadedNumbersListWritesAnEmptyFile) {
  segments.addLines({"1381503"});
  const std::string out = writeFile("out.txt", "earlier\r\n");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_EQ(readFile(out), "");
  EXPECT_EQ(processed.load(), 0);
  EXPECT_EQ(kept.count(), 0);
}

// The run never clears its stop flag (each run is given a fresh one): a
// stop requested before it begins stops it before the first line, and the
// empty result is still saved.
TEST_F(FilterRun, StopRequestedBeforeTheRunStopsItBeforeTheFirstLine) {
  numbers.load(writeFile("numbers.txt", "13815030001\r\n13700000000\r\n13815030002\r\n"));
  segments.addLines({"1381503"});
  stop = true;
  const std::string out = writeFile("out.txt", "earlier output\r\n");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_TRUE(stop.load());
  EXPECT_EQ(processed.load(), 0);
  EXPECT_EQ(readFile(out), "");
}

TEST_F(FilterRun, SecondRunStartsFromScratch) {
  numbers.load(writeFile("numbers.txt", "13815030001\r\n13915030002\r\n"));
  segments.addLines({"1381503"});
  const std::string out = path("out.txt");
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  segments.addLines({"1391503"});
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_EQ(readFile(out), "13815030001\r\n13915030002\r\n");
  EXPECT_EQ(kept.count(), 2);
  EXPECT_EQ(processed.load(), 2);
}

// A stop from the window's thread in the middle of a large run: the output
// holds exactly the matches among the first ProcessedCount lines.
TEST_F(FilterRun, StopInTheMiddleKeepsExactlyTheMatchesSoFar) {
  const Lines segmentLines = {"1381503", "1391503", "1300000", "1589999", "1860000"};
  segments.addLines(segmentLines);
  const std::unordered_set<std::string> segmentBytes(segmentLines.begin(), segmentLines.end());

  std::mt19937 random(99);
  std::string text;
  constexpr int kLines = 2'000'000;
  text.reserve(kLines * 14);
  for (int i = 0; i < kLines; ++i) {
    std::string number = random() % 3 == 0 ? segmentLines[random() % segmentLines.size()]
                                           : std::to_string(1300000 + random() % 700000);
    for (int d = 0; d < 4; ++d) number += static_cast<char>('0' + random() % 10);
    if (random() % 50 == 0) number = " " + number + "\t";
    text += number;
    text += "\r\n";
  }
  numbers.load(writeFile("numbers.txt", text));
  ASSERT_EQ(numbers.count(), kLines);

  // Reference: plain trim, cut and exact-byte lookup (digit segments only).
  auto referenceOutput = [&](std::int32_t upTo) {
    std::string out;
    for (std::int32_t i = 0; i < upTo; ++i) {
      std::string_view n = numbers.entry(i);
      while (!n.empty() && static_cast<unsigned char>(n.front()) <= 32) n.remove_prefix(1);
      while (!n.empty() && static_cast<unsigned char>(n.back()) <= 32) n.remove_suffix(1);
      if (segmentBytes.count(std::string(n.substr(0, 7))) != 0) {
        out += n;
        out += "\r\n";
      }
    }
    return out;
  };

  const std::string out = path("out.txt");
  // A busy machine may let a whole run slip by before the stop lands; try again then.
  bool stoppedInTheMiddle = false;
  for (int attempt = 0; attempt < 10 && !stoppedInTheMiddle; ++attempt) {
    stop = false;  // a fresh request for each run
    std::atomic<bool> finished{false};
    std::string failure;
    std::thread worker([&] {
      try {
        runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
      } catch (const EngineError& e) {
        failure = e.what();
      }
      finished = true;
    });
    const std::int32_t threshold = 150000 + attempt;
    while (!finished.load() && processed.load(std::memory_order_relaxed) <= threshold) {
    }
    stop = true;
    worker.join();
    ASSERT_EQ(failure, "");
    const std::int32_t done = processed.load();
    ASSERT_GT(done, threshold);
    if (done == kLines) continue;
    stoppedInTheMiddle = true;
    EXPECT_TRUE(stop.load());
    const std::string expected = referenceOutput(done);
    const std::string written = readFile(out);
    EXPECT_EQ(written.size(), expected.size()) << "stopped after " << done << " lines";
    EXPECT_TRUE(written == expected) << "stopped after " << done << " lines";
    EXPECT_EQ(kept.bytes(), written);
  }
  EXPECT_TRUE(stoppedInTheMiddle) << "every run finished before the stop request landed";

  // The same list run to its end writes the reference output of all lines.
  stop = false;
  runFilter(numbers, segments, kept, out, processed, CancelToken(stop));
  EXPECT_EQ(processed.load(), kLines);
  EXPECT_TRUE(readFile(out) == referenceOutput(kLines));
}

}  // namespace
}  // namespace tarvex::test
