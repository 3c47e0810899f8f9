// Loading list files into a LineList: every line-end rule, NUL, the SIMD
// splitter's 16-byte blocks against a plain reference splitter. (A FIFO is
// refused: BadInputTest.cpp.)

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <optional>
#include <ostream>
#include <random>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "EngineProbes.h"
#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/lists/LineList.h"
#include "engine/text/LineSplitter.h"
#include "engine/files/ListFile.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/SegmentSet.h"
#include "engine/text/TextOrder.h"
#include "tests/support/ReferenceLines.h"

namespace tarvex::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

std::string visibleLines(const Lines& lines) {
  std::string out = "[";
  for (const std::string& l : lines) {
    out += '"';
    out += visible(l);
    out += "\" ";
  }
  return out + "]";
}

struct LineEndCase {
  const char* name;
  std::string bytes;
  Lines expected;
};

// Names the case in test names and messages instead of dumping its bytes.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEnds : public TempFolder, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, LoadsTheExpectedEntries) {
  const LineEndCase& c = GetParam();
  LineList list;
  ReadProgress progress;
  const std::string path = writeFile("numbers.txt", c.bytes);
  list.load(path, LineList::kMaxLines, CancelToken::never(), FileEnv::standard(), &progress);
  EXPECT_EQ(visibleLines(linesOf(list)), visibleLines(c.expected)) << "file: " << visible(c.bytes);
  // The progress a display follows ends at the whole file, and a count's at
  // the lines a load finds.
  EXPECT_EQ(progress.fileBytes.load(), c.bytes.size());
  EXPECT_EQ(progress.bytesDone.load(), c.bytes.size());
  NumbersStream stream;
  stream.open(path);
  ReadProgress counted;
  EXPECT_EQ(stream.countLines(CancelToken::never(), &counted), static_cast<std::int64_t>(c.expected.size()));
  EXPECT_EQ(counted.lines.load(), static_cast<std::int64_t>(c.expected.size()));
  EXPECT_EQ(counted.fileBytes.load(), c.bytes.size());
  // The reference splitter must agree with the table, or the random test below proves nothing.
  EXPECT_EQ(visibleLines(referenceLines(c.bytes)), visibleLines(c.expected));
}

const std::string k15(15, '7');
const std::string k31(31, '8');
const std::string k100 = [] {
  std::string s;
  for (int i = 0; i < 100; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    ::testing::Values(
        LineEndCase{"CrLf", "1381503\r\n1391503\r\n", {"1381503", "1391503"}},
        LineEndCase{"CrLfNoFinalEnd", "1381503\r\n1391503", {"1381503", "1391503"}},
        LineEndCase{"Lf", "a\nb\n", {"a", "b"}},
        LineEndCase{"Cr", "a\rb\r", {"a", "b"}},
        LineEndCase{"CrNoFinalEnd", "a\rb", {"a", "b"}},
        LineEndCase{"LfCrIsTwoEnds", "1381503\n\r1391503", {"1381503", "", "1391503"}},
        LineEndCase{"CrCrLfIsTwoEnds", "a\r\r\nb", {"a", "", "b"}},
        LineEndCase{"LfCrLf", "a\n\r\nb", {"a", "", "b"}},
        LineEndCase{"EmptyLinesInside", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
        LineEndCase{"EmptyFile", "", {}},
        LineEndCase{"OnlyCrLf", "\r\n", {""}},
        LineEndCase{"OnlyLf", "\n", {""}},
        LineEndCase{"OnlyCr", "\r", {""}},
        LineEndCase{"TwoLineBreaks", "\r\n\r\n", {"", ""}},
        LineEndCase{"BlanksAndTabsKept", " 1381503\t\r\n\t \r\n  13 9 \n", {" 1381503\t", "\t ", "  13 9 "}},
        LineEndCase{"OtherControlBytesKept", "\x01" "a\x1f\x7f\r\n", {"\x01" "a\x1f\x7f"}},
        LineEndCase{"HighBytesKept", "\xb2\xe2\xca\xd4\r\n\xff\n", {"\xb2\xe2\xca\xd4", "\xff"}},
        LineEndCase{"NulEndsText", "1381503\0" "1391503\r\n"s, {"1381503"}},
        LineEndCase{"NulAfterLineEnd", "a\r\nb\r\n\0c\r\n"s, {"a", "b"}},
        LineEndCase{"NulRightAfterCr", "a\r\0\nb\n"s, {"a"}},
        LineEndCase{"NulBetweenCrAndLfMakesNoExtraLine", "a\r\nb\r\0\n"s, {"a", "b"}},
        LineEndCase{"NulFirst", "\0" "1381503\r\n"s, {}},
        LineEndCase{"NulAfterEmptyLine", "a\n\n\0b"s, {"a", ""}},
        LineEndCase{"CrLfStraddles15And16", k15 + "\r\n" + k15, {k15, k15}},
        LineEndCase{"CrAt15LfAt16Then31And32", k15 + "\r\n" + std::string(14, '9') + "\r\nx",
                    {k15, std::string(14, '9'), "x"}},
        LineEndCase{"CrLfStraddles31And32", k31 + "\r\n" + k31 + "\r\n", {k31, k31}},
        LineEndCase{"LfCrStraddles15And16", k15 + "\n\r" + k15, {k15, "", k15}},
        LineEndCase{"CrAtEnd15NoLf", k15 + "\r", {k15}},
        LineEndCase{"CrAtLastByteOfBlock", k15 + "\r" + k15 + "\n", {k15, k15}},
        LineEndCase{"LineExactly16", std::string(16, '5') + "\r\n" + std::string(16, '6'),
                    {std::string(16, '5'), std::string(16, '6')}},
        LineEndCase{"LongLinesOverManyBlocks", k100 + "\r\n" + k100 + k100 + "\n" + k100,
                    {k100, k100 + k100, k100}},
        LineEndCase{"NulInSecondBlock", k31 + "\0"s + k31 + "\r\n", {k31}},
        LineEndCase{"NulAt16", std::string(15, '1') + "\r" + "\0\n"s + "x", {std::string(15, '1')}}),
    [](const ::testing::TestParamInfo<LineEndCase>& paramInfo) { return std::string(paramInfo.param.name); });

// How a list file starts: files saved by Windows editors carry a byte-order
// mark. A UTF-8 mark at the very start is no part of the first entry; UTF-16
// text (mark in either order) is refused as "Cannot open file" with its own
// cause, and the list keeps what it held; a mark anywhere else is bytes.
// Both lists load through the same reader, so each case goes through both.
struct FileStartCase {
  const char* name;
  std::string bytes;
  std::optional<Lines> expected;  // nullopt: refused as UTF-16 text
};

void PrintTo(const FileStartCase& c, std::ostream* os) { *os << c.name; }

class ListFileStarts : public TempFolder, public ::testing::WithParamInterface<FileStartCase> {};

TEST_P(ListFileStarts, LoadAsTheTableSays) {
  const FileStartCase& c = GetParam();
  const std::string held = writeFile("held.txt", "1301234\r\n");
  const std::string p = writeFile("list.txt", c.bytes);
  // The reference the fuzz targets use must agree with the table.
  EXPECT_EQ(referenceListFile(c.bytes), c.expected);

  LineList list;
  list.load(held);
  SegmentSet set{TextOrder(std::locale::classic())};
  set.load(held);
  for (const auto& [loader, load] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"LineList", [&] { list.load(p); }}, {"SegmentSet", [&] { set.load(p); }}}) {
    SCOPED_TRACE(loader);
    try {
      load();
      EXPECT_TRUE(c.expected.has_value()) << "not refused";
    } catch (const EngineError& e) {
      EXPECT_FALSE(c.expected.has_value()) << e.what();
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + p);
      EXPECT_EQ(e.kind(), EngineError::Kind::CannotOpen);
      EXPECT_EQ(e.cause(), EngineError::Cause::Utf16Text);
    }
  }
  // A refusal comes before the old content is let go.
  const Lines expectedLines = c.expected.value_or(Lines{"1301234"});
  EXPECT_EQ(visibleLines(linesOf(list)), visibleLines(expectedLines));
  ASSERT_EQ(set.count(), static_cast<std::int32_t>(expectedLines.size()));
  for (const std::string& line : expectedLines) EXPECT_TRUE(set.contains(line)) << visible(line);
}

const std::string kUtf8Mark = "\xef\xbb\xbf";
const std::string kUtf16Le = "\xff\xfe";
const std::string kUtf16Be = "\xfe\xff";

INSTANTIATE_TEST_SUITE_P(
    Table, ListFileStarts,
    ::testing::Values(
        FileStartCase{"NoMark", "1381503\r\n1391503\r\n", Lines{"1381503", "1391503"}},
        FileStartCase{"Utf8Mark", kUtf8Mark + "1381503\r\n1391503\r\n", Lines{"1381503", "1391503"}},
        FileStartCase{"Utf8MarkOnly", kUtf8Mark, Lines{}},
        FileStartCase{"Utf8MarkThenLineEnd", kUtf8Mark + "\r\n1381503", Lines{"", "1381503"}},
        FileStartCase{"Utf8MarkThenNul", kUtf8Mark + "\0" "1381503"s, Lines{}},
        FileStartCase{"Utf8MarkTwiceKeepsTheSecond", kUtf8Mark + kUtf8Mark + "1381503",
                      Lines{kUtf8Mark + "1381503"}},
        FileStartCase{"Utf8MarkAfterABlankIsBytes", " " + kUtf8Mark + "1381503", Lines{" " + kUtf8Mark + "1381503"}},
        FileStartCase{"Utf8MarkInTheMiddleIsBytes", "1381503\r\n" + kUtf8Mark + "1391503\r\n",
                      Lines{"1381503", kUtf8Mark + "1391503"}},
        FileStartCase{"HalfAUtf8MarkIsBytes", "\xef\xbb" "1381503\n", Lines{"\xef\xbb" "1381503"}},
        FileStartCase{"Utf16LittleEndian", kUtf16Le + "1\0" "3\0" "\r\0\n\0" "1\0"s, std::nullopt},
        FileStartCase{"Utf16BigEndian", kUtf16Be + "\0" "1\0" "3\0\r\0\n\0" "1"s, std::nullopt},
        FileStartCase{"Utf16MarkOnly", kUtf16Le, std::nullopt},
        FileStartCase{"Utf16MarkInTheMiddleIsBytes", "1381503\r\n" + kUtf16Le + "1391503",
                      Lines{"1381503", kUtf16Le + "1391503"}},
        FileStartCase{"LoneFfIsBytes", "\xff" "1381503", Lines{"\xff" "1381503"}}),
    [](const ::testing::TestParamInfo<FileStartCase>& paramInfo) { return std::string(paramInfo.param.name); });

// The line index keeps how many lines end before the end of each 1 KiB
// block and finds a line by scanning its block; the run walks the list with
// a cursor or the text itself. Each case is a list of (count, line length)
// runs: around multiples of 64 lines, and with line ends on every offset of
// a block, a CR LF split over two blocks, and lines longer than a block.
// Every line must come back whole both by index and by the cursor.
struct CheckpointCase {
  const char* name;
  std::vector<std::pair<int, std::size_t>> runs;
  const char* lineEnd;
};

void PrintTo(const CheckpointCase& c, std::ostream* os) { *os << c.name; }

class LineIndexCheckpoints : public TempFolder,
                             public ::testing::WithParamInterface<CheckpointCase> {};

TEST_P(LineIndexCheckpoints, EveryLineComesBackWholeByIndexAndByCursor) {
  const CheckpointCase& c = GetParam();
  std::string text;
  int serial = 0;
  for (const auto& [count, length] : c.runs) {
    for (int i = 0; i < count; ++i, ++serial) {
      // Each line is told apart by its number, padded to its length.
      std::string line = std::to_string(serial);
      line.resize(std::max(length, line.size()), static_cast<char>('a' + serial % 26));
      line.resize(length);
      text += line;
      text += c.lineEnd;
    }
  }
  LineList list;
  list.load(writeFile("lines.txt", text));
  const Lines expected = referenceLines(text);
  ASSERT_EQ(list.count(), static_cast<std::int32_t>(expected.size()));
  // Backwards, so that no index is reached from the one before it.
  for (std::int32_t i = list.count() - 1; i >= 0; --i) {
    ASSERT_EQ(list.entry(i), expected[static_cast<std::size_t>(i)]) << "line " << i;
  }
  for (std::int32_t from : {0, 1, 63, 64, 65}) {
    if (from >= list.count()) continue;
    LineCursor cursor = list.cursor(from);
    for (std::int32_t i = from; i < list.count(); ++i) {
      ASSERT_EQ(cursor.next(), expected[static_cast<std::size_t>(i)]) << "from " << from << " line " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineIndexCheckpoints,
    ::testing::Values(
        CheckpointCase{"Lines63", {{63, 5}}, "\r\n"},
        CheckpointCase{"Lines64", {{64, 5}}, "\r\n"},
        CheckpointCase{"Lines65", {{65, 5}}, "\n"},
        CheckpointCase{"Lines127EmptyCr", {{127, 0}}, "\r"},
        CheckpointCase{"Lines128", {{128, 1}}, "\r\n"},
        CheckpointCase{"Lines129", {{129, 3}}, "\n"},
        CheckpointCase{"EmptyLinesCrLf", {{200, 0}}, "\r\n"},
        CheckpointCase{"LongLineFirst", {{1, 100000}, {3000, 11}}, "\r\n"},
        CheckpointCase{"LongLineBetweenCheckpoints", {{30, 11}, {1, 70000}, {2500, 11}}, "\r\n"},
        CheckpointCase{"LongLineJustBeforeACheckpoint", {{63, 11}, {1, 70000}, {2000, 11}}, "\r\n"},
        CheckpointCase{"LongLineAtACheckpoint", {{64, 11}, {1, 70000}, {2000, 11}}, "\r\n"},
        CheckpointCase{"LongLineEndsTheFile", {{3000, 11}, {1, 70000}}, "\r\n"},
        CheckpointCase{"OnlyLongLines", {{5, 70000}}, "\r\n"},
        CheckpointCase{"LongAndShortMixed", {{64, 100}, {64, 11}, {64, 100}, {10, 11}}, "\n"},
        // 9-byte lines: over 1024 lines their ends meet every offset of a block.
        CheckpointCase{"CrLfOnEveryBlockOffset", {{1100, 7}}, "\r\n"},
        CheckpointCase{"LfCrOnEveryBlockOffset", {{1100, 7}}, "\n\r"},
        CheckpointCase{"CrOnEveryBlockOffset", {{1100, 8}}, "\r"},
        CheckpointCase{"CrLfSplitOverTwoBlocks", {{1, 1023}, {3, 5}}, "\r\n"},
        CheckpointCase{"CrLfEndsTheFirstBlock", {{1, 1022}, {3, 5}}, "\r\n"},
        CheckpointCase{"LineOfExactlyOneBlock", {{1, 1024}, {2, 1024}, {1, 0}}, "\r\n"},
        CheckpointCase{"EmptyLinesOverBlocks", {{1, 1020}, {10, 0}}, "\r\n"}),
    [](const ::testing::TestParamInfo<CheckpointCase>& paramInfo) { return std::string(paramInfo.param.name); });

class LineListFile : public TempFolder {};

// Few distinct bytes, so that line ends, NULs and their neighbours are dense
// and fall on every offset of the 16-byte blocks.
std::string randomText(std::mt19937& random, int round) {
  static const char alphabet[] = {'1', 'a', ' ', '\t', '\r', '\n', '\0'};
  // Some texts span several 1 KiB blocks of the line index.
  const std::size_t length = round % 4 != 3 ? random() % 70 : round % 32 == 31 ? random() % 3000 : random() % 400;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    // No NUL in half of the rounds, so that long texts are split to their end.
    text += alphabet[random() % (round % 2 == 0 ? 7 : 6)];
  }
  return text;
}

// Big texts are counted on several threads, in runs of blocks: every text
// of more than two blocks on two threads, and some of any size on three.
TEST(LineSplitter, RandomTextsMatchTheReferenceSplitter) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = randomText(random, round);
    // The writable bytes the splitter may use after the text, and no more.
    std::string buffer = text + std::string(LineSplitter::kSpare, '#');
    const std::size_t size = LineSplitter::normalize(buffer.data(), text.size());
    const LineIndex index = LineSplitter::split(buffer.data(), size, LineList::kMaxLines, "random",
                                                round % 5 == 0 ? 3u : text.size() > 2048 ? 2u : 1u);
    Lines lines;
    for (std::int64_t i = 0; i < index.count(); ++i) lines.emplace_back(index.line(buffer.data(), i));
    ASSERT_EQ(visibleLines(lines), visibleLines(referenceLines(text)))
        << "round " << round << ", text: " << visible(text);
  }
}

TEST_F(LineListFile, RandomFilesMatchTheReferenceSplitter) {
  std::mt19937 random(77);
  const std::string p = path("random.txt");
  for (int round = 0; round < 400; ++round) {
    const std::string text = randomText(random, round);
    writeFile("random.txt", text);
    LineList list;
    list.load(p);
    ASSERT_EQ(visibleLines(linesOf(list)), visibleLines(referenceLines(text)))
        << "round " << round << ", text: " << visible(text);
  }
}

TEST_F(LineListFile, LargeFileOfManyBlocks) {
  std::mt19937 random(7);
  std::string text;
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 20000; ++i) {
    std::string line(random() % 40, 'x');
    for (char& c : line) c = static_cast<char>('0' + random() % 10);
    text += line;
    text += ends[random() % 3];
  }
  LineList list;
  list.load(writeFile("big.txt", text));
  EXPECT_EQ(linesOf(list), referenceLines(text));
}

// A cancel request before the file is opened leaves the list alone; one
// that comes once the file is open (and the old list released) ends the read
// between chunks, and the list is left empty.
TEST_F(LineListFile, CancelledLoadKeepsOrEmptiesTheList) {
  const std::string file = writeFile("n.txt", "1\r\n2\r\n");
  for (const bool onceOpen : {false, true}) {
    SCOPED_TRACE(onceOpen ? "cancelled once open" : "cancelled before");
    std::atomic<bool> cancel{!onceOpen};
    int released = 0;
    EngineError::Kind kind = EngineError::Kind::Other;
    try {
      struct CancelOnceOpen : FileEnv {
        std::atomic<bool>* cancel = nullptr;
        int* released = nullptr;
        void beforeReading(const std::string&) override {
          ++*released;
          *cancel = true;
        }
      } env;
      env.cancel = &cancel;
      env.released = &released;
      (void)readWholeFile(file, 1, CancelToken(cancel), {}, env);
    } catch (const EngineError& e) {
      kind = e.kind();
    }
    EXPECT_EQ(kind, EngineError::Kind::Cancelled);
    EXPECT_EQ(released, onceOpen ? 1 : 0);

    LineList list;
    list.load(writeFile("old.txt", "9\r\n"));
    cancel = true;
    EXPECT_THROW(list.load(file, LineList::kMaxLines, CancelToken(cancel)), EngineError);
    EXPECT_EQ(linesOf(list), Lines{"9"});
  }
}

// A big file is read in parts, one per core. A file that another program
// shortens or lengthens once it is open (a writer that ignores the lock) is
// read to its new end: every byte up to there, in place, and nothing after.
TEST_F(LineListFile, BigFileResizedOnceOpenIsReadToItsNewEnd) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps writers out of a file while it is read";
#else
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  // Each byte tells where it is, so a part read to the wrong place shows.
  const auto byteAt = [](std::size_t i) { return static_cast<char>('0' + (i ^ (i >> 12) ^ (i >> 20)) % 64); };
  std::string text(100 * kMiB, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = byteAt(i);
  const struct {
    const char* name;
    std::size_t newSize;
  } cases[] = {
      {"shortened into the first part", 20 * kMiB + 5},
      {"shortened into the last part", 69 * kMiB + 3},
      {"lengthened", 100 * kMiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile("big.txt", std::string_view(text).substr(0, 70 * kMiB));
    struct Resizer : FileEnv {
      std::function<void()> resize;
      void beforeReading(const std::string&) override { resize(); }
    } resizer;
    resizer.resize = [&] {
      if (c.newSize < 70 * kMiB) {
        std::filesystem::resize_file(pathOf(file), c.newSize);
      } else {
        std::ofstream more(pathOf(file), std::ios::binary | std::ios::app);
        more.write(text.data() + 70 * kMiB, static_cast<std::streamsize>(c.newSize - 70 * kMiB));
      }
    };
    const PaddedText bytes = readWholeFile(file, 1, CancelToken::never(), {}, resizer);
    ASSERT_EQ(bytes.size(), c.newSize);
    EXPECT_TRUE(bytes.view() == std::string_view(text).substr(0, c.newSize));
  }
#endif
}

// Counting the lines of a big text looks at the cancel flag too, so a close
// during a load never waits for the whole count.
TEST(LineSplitterCancel, CountGivesUpOnRequest) {
  std::string text(std::size_t{16} << 20, '1');
  for (std::size_t i = 7; i < text.size(); i += 13) text[i] = '\n';
  text.append(LineSplitter::kSpare, '\0');
  const std::size_t size = LineSplitter::normalize(text.data(), text.size() - LineSplitter::kSpare);
  for (const unsigned threads : {1u, 2u}) {
    std::atomic<bool> cancel{true};
    EngineError::Kind kind = EngineError::Kind::Other;
    try {
      (void)LineSplitter::split(text.data(), size, LineList::kMaxLines, "t", threads, CancelToken(cancel));
    } catch (const EngineError& e) {
      kind = e.kind();
    }
    EXPECT_EQ(kind, EngineError::Kind::Cancelled) << threads << " threads";
    EXPECT_EQ(LineSplitter::split(text.data(), size, LineList::kMaxLines, "t", threads, CancelToken::never()).count(),
              static_cast<std::int64_t>((size + 12) / 13));
  }
}

TEST_F(LineListFile, LoadReplacesEarlierContent) {
  LineList list;
  list.load(writeFile("a.txt", "1\r\n2\r\n3\r\n"));
  list.load(writeFile("b.txt", "4\r\n"));
  EXPECT_EQ(linesOf(list), Lines{"4"});
  list.load(writeFile("c.txt", ""));
  EXPECT_EQ(list.count(), 0);
}

TEST_F(LineListFile, IndexOutsideTheListIsAnError) {
  LineList list;
  list.load(writeFile("n.txt", "1\r\n2\r\n"));
  for (const std::int32_t i : {-1, 2, 3}) {
    try {
      (void)list.entry(i);
      ADD_FAILURE() << "entry(" << i << ") did not throw";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), ("List index out of bounds (" + std::to_string(i) + ")").c_str());
    }
  }
  EXPECT_EQ(list.entry(1), "2");
  LineList empty;
  EXPECT_THROW((void)empty.entry(0), EngineError);
}

}  // namespace
}  // namespace tarvex::test
