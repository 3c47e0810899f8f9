// The filter run split into chunks over several threads, against a plain
// reference filter (reference line split, trim, cut, SegmentSet's binary
// search): every split of the work gives the one-thread result, and a stop
// inside any chunk leaves exactly the kept numbers among the first
// ProcessedCount lines.

#include <algorithm>
#include <atomic>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/filter/FilterRun.h"
#include "tests/support/ReferenceFilter.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

std::int32_t linesIn(const std::string& output) {
  std::int32_t n = 0;
  for (std::size_t p = 0; (p = output.find("\r\n", p)) != std::string::npos; p += 2) ++n;
  return n;
}

// Numbers of every shape the fast paths tell apart: plain eleven-digit
// lines with each line end, blanks and controls around them, empty lines,
// lines longer than a 64-byte block, letters in either case, digit runs
// shorter or longer than the prefix, and bytes next to the digits ('/', ':')
// or far above them in each prefix position. Some lines would read as a
// segment's value if ':' (10) and '?' (15) passed for digits: 138150: as
// 1381510, 13815?3 as 1381653.
std::string mixedNumbers(std::mt19937& random, int count) {
  static const char* const kLookAlikes[] = {"138150:9999", "13815?39999", "13815100000", "13816530000"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
  static const char* const kHeads[] = {"1381503", "1391503", "1300000", "1370000", "abc1503", "ABC1503"};
  static const char kOdd[] = {'/', ':', 'a', 'A', ' ', '\t', '\x7f', '\xfa', '\xff', '\x01'};
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = kHeads[random() % 6];
    for (int d = 0; d < 4; ++d) line += static_cast<char>('0' + random() % 10);
    switch (random() % 12) {
      case 0: line = "  " + line + "\t"; break;
      case 1: line.clear(); break;
      case 2: line += std::string(60 + random() % 150, '7'); break;
      case 3: line.resize(random() % 8); break;
      case 4: line[random() % 8] = kOdd[random() % sizeof kOdd]; break;
      case 5: line = "\x01" + line + "\x1f"; break;
      case 6: line = kLookAlikes[random() % 4]; break;
      default: break;
    }
    text += line;
    text += kEnds[random() % 6];
  }
  return text;
}

struct SplitCase {
  const char* name;
  unsigned threads;
  std::int32_t chunkLines;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class FilterSplits : public TempFolder, public ::testing::WithParamInterface<SplitCase> {};

// Segment sets that take each lookup path: the exact digit bitmap, the
// remembered digit answers (a letter in the set), no digit table (prefix
// longer than 8 or empty), a short prefix.
const std::vector<Lines> kSegmentSets = {
    {"1381503", "1391503", "1300000", "1381510", "1381653"},
    {"1381503", "abc1503", "1300000", "1381510", "1381653"},
    {"138150312345", "13915031234"},
    {"1381503", ""},
    {"138", "1381503"},
};

TEST_P(FilterSplits, EverySplitWritesTheOneThreadResult) {
  const SplitCase& c = GetParam();
  std::mt19937 random(31);
  const std::string text = mixedNumbers(random, 1000);
  LineList numbers;
  numbers.load(writeFile("numbers.txt", text));
  ASSERT_EQ(numbers.count(), static_cast<std::int32_t>(referenceLines(text).size()));

  for (const Lines& segmentLines : kSegmentSets) {
    SCOPED_TRACE("segments starting " + segmentLines.front());
    SegmentSet segments{TextOrder(std::locale::classic())};
    segments.addLines(segmentLines);
    const std::int32_t chunkLines = c.chunkLines > 0 ? c.chunkLines : numbers.count() + c.chunkLines;
    KeptLines kept;
    kept.append("left over");
    std::atomic<std::int32_t> processed{-3};
    std::atomic<bool> stop{false};
    const std::string out = path("out.txt");
    runFilter(numbers, segments, kept, out, processed, CancelToken(stop), {c.threads, chunkLines});

    const std::string expected = referenceOutput(text, segments, {}, static_cast<std::size_t>(numbers.count()));
    EXPECT_EQ(processed.load(), numbers.count());
    EXPECT_TRUE(kept.bytes() == expected) << visible(kept.bytes()).substr(0, 400);
    EXPECT_TRUE(readFile(out) == expected);
    EXPECT_EQ(kept.count(), linesIn(expected));
  }
}

// chunkLines of 0 or less counts back from the list's length.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterSplits,
    ::testing::Values(SplitCase{"OneThreadDefaultChunks", 1, FilterSplit::kDefaultChunkLines},
                      SplitCase{"EveryCoreDefaultChunks", 0, FilterSplit::kDefaultChunkLines},
                      SplitCase{"OneThreadOneLineChunks", 1, 1},
                      SplitCase{"TwoThreadsOneLineChunks", 2, 1},
                      SplitCase{"ThreeThreadsTwoLineChunks", 3, 2},
                      SplitCase{"TwoThreadsChunksOf63", 2, 63},
                      SplitCase{"TwoThreadsChunksOf64", 2, 64},
                      SplitCase{"ThreeThreadsChunksOf65", 3, 65},
                      SplitCase{"EightThreadsChunksOf7", 8, 7},
                      SplitCase{"TwoThreadsOneLineLeftOver", 2, -1},
                      SplitCase{"TwoThreadsOneChunk", 2, 0},
                      SplitCase{"FourThreadsChunkLongerThanTheList", 4, 5000}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// A comparison that sets StopRequested when it meets one prefix: a stop that
// lands exactly while that line is examined, on whichever thread has it.
class StopOnCompare : public std::collate<char> {
 public:
  StopOnCompare(std::string trigger, std::atomic<bool>* stop)
      : trigger_(std::move(trigger)), stop_(stop) {}

 protected:
  int do_compare(const char* a, const char* aEnd, const char* b, const char* bEnd) const override {
    if (std::string_view(a, aEnd - a) == trigger_ || std::string_view(b, bEnd - b) == trigger_) {
      stop_->store(true);
    }
    return std::collate<char>::do_compare(a, aEnd, b, bEnd);
  }

 private:
  std::string trigger_;
  std::atomic<bool>* stop_;
};

class FilterChunkStops : public TempFolder {};

TEST_F(FilterChunkStops, AStopInsideEachChunkKeepsExactlyTheMatchesSoFar) {
  // Every line has a prefix of its own, so each is looked up by binary
  // search (a letter segment keeps the bitmap out). The trigger lines are
  // no segments, so only their own lookup meets their prefix.
  constexpr std::int32_t kLines = 600;
  constexpr std::int32_t kChunkLines = 50;
  const std::vector<std::int32_t> offsets = {0, 17, kChunkLines - 1};
  std::string text;
  Lines segmentLines = {"abc1503"};
  for (std::int32_t i = 0; i < kLines; ++i) {
    const std::string prefix = std::to_string(1000000 + i * 7);
    text += (i % 9 == 4 ? " " : "") + prefix + "4321" + (i % 5 == 0 ? "\n" : "\r\n");
    const bool triggerLine = std::find(offsets.begin(), offsets.end(), i % kChunkLines) != offsets.end();
    if (i % 3 != 1 && !triggerLine) segmentLines.push_back(prefix);
  }
  LineList numbers;
  numbers.load(writeFile("numbers.txt", text));
  ASSERT_EQ(numbers.count(), kLines);
  const std::string out = path("out.txt");

  for (const unsigned threads : {1u, 2u, 3u}) {
    for (std::int32_t chunk = 0; chunk < kLines / kChunkLines; ++chunk) {
      for (const std::int32_t offset : offsets) {
        const std::int32_t trigger = chunk * kChunkLines + offset;
        SCOPED_TRACE("threads " + std::to_string(threads) + ", stop at line " + std::to_string(trigger));
        std::atomic<bool> stop{false};
        const std::locale locale(std::locale::classic(),
                                 new StopOnCompare(std::to_string(1000000 + trigger * 7), &stop));
        SegmentSet segments{TextOrder(locale)};
        segments.addLines(segmentLines);
        KeptLines kept;
        std::atomic<std::int32_t> processed{0};
        runFilter(numbers, segments, kept, out, processed, CancelToken(stop), {threads, kChunkLines});

        // One thread stops right after the trigger's line. With more, the
        // others stop wherever they are: an earlier chunk may be unfinished,
        // or later chunks already done; either way the count and the output
        // must agree.
        const std::int32_t done = processed.load();
        EXPECT_TRUE(stop.load());
        if (threads == 1) {
          EXPECT_EQ(done, trigger + 1);
        }
        EXPECT_LE(done, kLines);
        const std::string expected = referenceOutput(text, segments, {}, static_cast<std::size_t>(done));
        EXPECT_TRUE(kept.bytes() == expected) << "stopped after " << done << " lines";
        EXPECT_TRUE(readFile(out) == expected) << "stopped after " << done << " lines";
        EXPECT_EQ(kept.count(), linesIn(expected));
      }
    }
  }
}

}  // namespace
}  // namespace tarvex::test
