// Where a numbers file's lines come from: every line a run examines counted
// once, by place and carrier or as no mobile number, against a plain
// reference (the list-file line rules one byte at a time, the trim, each
// number's segment looked up by value) at every piece size and thread
// count; a stop keeps exactly the counts of a prefix; the open errors.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EngineError.h"
#include "engine/reports/NumberDistribution.h"
#include "tests/support/ReferenceLines.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

// The counts of the first `lines` lines of a file's bytes, the plain way.
NumberDistribution referenceCounts(std::string_view bytes, std::int64_t lines = -1) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  NumberDistribution counts;
  counts.numbers.assign((atlas.cities().size() + 1) * kCarrierKinds, 0);
  const std::vector<std::string> all = *referenceListFile(bytes);
  for (std::string line : all) {
    if (lines >= 0 && counts.lines == lines) break;
    ++counts.lines;
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.erase(0, 1);
    bool digits = line.size() == 11;
    for (const char c : line) digits = digits && c >= '0' && c <= '9';
    const std::int64_t segment = digits ? std::stoll(line.substr(0, 7)) : 0;
    if (segment < SegmentAtlas::kFirstSegment || segment > SegmentAtlas::kLastSegment) {
      ++counts.notMobile;
      continue;
    }
    const SegmentPlace place = atlas.at(static_cast<std::int32_t>(segment));
    ++counts.numbers[static_cast<std::size_t>(place.city + 1) * kCarrierKinds +
                     static_cast<std::size_t>(place.carrier)];
  }
  return counts;
}

void expectSameCounts(const NumberDistribution& got, const NumberDistribution& want) {
  EXPECT_EQ(got.lines, want.lines);
  EXPECT_EQ(got.notMobile, want.notMobile);
  EXPECT_EQ(got.numbers, want.numbers);
}

// Places, no place (154), no carrier, numbers that are no mobile number
// (too short, too long, 12 in front, letters, blanks), blanks trimmed, every
// line end, a mark in front and a NUL that ends the text.
const std::string kMixed =
    "\xef\xbb\xbf"
    "13815001234\r\n13815009999\n 13815001234 \r"
    "15400001234\r\n13491234567\n17030001234\r\n"
    "1381500\n138150012345\r\n12345678901\nabc\n\n \t\r\n"
    "19200001111\r\n\r\n\n13800138000\n\r17726001234";

struct Case {
  const char* name;
  std::string text;
};

std::string manyNumbers() {
  std::string text;
  for (std::int64_t i = 0; i < 4000; ++i) {
    text += std::to_string(13000000000 + i * 1749217LL);
    text += i % 7 == 0 ? "\r" : i % 5 == 0 ? "\n\n" : "\r\n";
    if (i % 97 == 0) {
      text += 'x';
      text += std::to_string(i);
      text += '\n';
    }
  }
  return text;
}

const std::vector<Case> kCases = {
    {"Mixed", kMixed},
    {"EndsInNul", kMixed + "\n13815001234\n" + std::string(1, '\0') + "13815001234\n13815001234\n"},
    {"NoLastLineEnd", "13815001234\r\n13815001234"},
    {"Empty", ""},
    {"OnlyBlankLines", "\r\n\n\r\r\n"},
    {"Many", manyNumbers()},
};

struct Split {
  std::size_t pieceBytes;
  unsigned threads;
};

class DistributionTable : public TempFolder, public ::testing::WithParamInterface<Case> {};

TEST_P(DistributionTable, CountsEveryLineAsTheReferenceAtEveryPieceSize) {
  const Case& c = GetParam();
  const std::string file = writeFile("numbers.txt", c.text);
  const NumberDistribution want = referenceCounts(c.text);
  for (const Split s : {Split{16, 1}, Split{64, 2}, Split{1000, 3}, Split{RunSplit::kDefaultPieceBytes, 0}}) {
    SCOPED_TRACE(::testing::Message() << "piece " << s.pieceBytes << " threads " << s.threads);
    RunSplit split;
    split.pieceBytes = s.pieceBytes;
    split.threads = s.threads;
    ReadProgress progress;
    const NumberDistribution got =
        countDistribution(file, SegmentAtlas::builtIn(), CancelToken::never(), &progress, split);
    expectSameCounts(got, want);
    EXPECT_FALSE(got.stopped);
    EXPECT_EQ(progress.lines.load(), want.lines);
    EXPECT_EQ(progress.fileBytes.load(), c.text.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DistributionTable, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A number form counts each line by the number it compares: the same
// counts as the plain count of a file of those numbers (a column's header
// as a line that is no number), at every piece size.
struct FormCase {
  const char* name;
  NumberForm form;
  std::string text;
  std::string compared;  // the numbers the form compares, one a line
};

const std::vector<FormCase> kFormCases = {
    {"National", NumberForm{true, 0, '\0', false},
     "+86 138 1500 1234\r\n0086-13491234567\nabc\n(+86)177-2600-1234\r\n\n86 138 1500 9999",
     "13815001234\n13491234567\nabc\n17726001234\n\n13815009999"},
    {"ColumnWithHeader", NumberForm{false, 2, '\0', false},
     "姓名,手机\r\n张三,13815001234\r\n李四,+8613491234567\r\n王五\r\n赵六,17726001234\n",
     "x\n13815001234\n+8613491234567\n\n17726001234\n"},
    {"ColumnNationalTab", NumberForm{true, 2, '\t', true}, "a\t+86 13815001234\nb\t 13491234567 \nc\t1\n",
     "13815001234\n13491234567\n1\n"},
};

class DistributionForms : public TempFolder, public ::testing::WithParamInterface<FormCase> {};

TEST_P(DistributionForms, CountsTheNumberTheFormCompares) {
  const FormCase& c = GetParam();
  const std::string file = writeFile("numbers.txt", c.text);
  const NumberDistribution want = referenceCounts(c.compared);
  for (const Split s : {Split{16, 1}, Split{64, 2}, Split{RunSplit::kDefaultPieceBytes, 0}}) {
    SCOPED_TRACE(::testing::Message() << "piece " << s.pieceBytes << " threads " << s.threads);
    RunSplit split;
    split.pieceBytes = s.pieceBytes;
    split.threads = s.threads;
    ReadProgress progress;
    const NumberDistribution got = countDistribution(file, SegmentAtlas::builtIn(), CancelToken::never(), &progress,
                                                     split, FileEnv::standard(), c.form);
    expectSameCounts(got, want);
    EXPECT_FALSE(got.stopped);
    EXPECT_EQ(progress.lines.load(), want.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DistributionForms, ::testing::ValuesIn(kFormCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class Distribution : public TempFolder {};

TEST_F(Distribution, NamesThePlacesOfTheMixedFile) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const NumberDistribution got = countDistribution(writeFile("n.txt", kMixed), atlas, CancelToken::never());
  const SegmentPlace changzhou = atlas.at(1381500);
  ASSERT_EQ(atlas.cities()[static_cast<std::size_t>(changzhou.city)].name, "常州市");
  EXPECT_EQ(got.at(changzhou.city, Carrier::Mobile), 3);  // the trimmed one too
  EXPECT_EQ(got.at(-1, atlas.at(1540000).carrier), 1);    // 154: no place
  // 1381500, 138150012345, 12345678901, abc and the five blank lines.
  EXPECT_EQ(got.notMobile, 9);
  EXPECT_EQ(got.lines, 18);
}

TEST_F(Distribution, StopKeepsExactlyTheCountsOfAPrefix) {
  const std::string text = manyNumbers();
  const std::string file = writeFile("n.txt", text);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> stop{false};
    RunSplit split;
    split.pieceBytes = 256;
    split.threads = threads;
    split.pieceClaimed = [&](std::int64_t piece) {
      if (piece == 20) stop.store(true);
    };
    ReadProgress progress;
    const NumberDistribution got =
        countDistribution(file, SegmentAtlas::builtIn(), CancelToken(stop), &progress, split);
    EXPECT_TRUE(got.stopped);
    EXPECT_GT(got.lines, 0);
    EXPECT_LT(got.lines, referenceCounts(text).lines);
    expectSameCounts(got, referenceCounts(text, got.lines));
    EXPECT_EQ(progress.lines.load(), got.lines);
  }
}

TEST_F(Distribution, StopBeforeTheFileOpensCountsNothing) {
  std::atomic<bool> stop{true};
  const NumberDistribution got =
      countDistribution(writeFile("n.txt", kMixed), SegmentAtlas::builtIn(), CancelToken(stop));
  EXPECT_TRUE(got.stopped);
  EXPECT_EQ(got.lines, 0);
}

TEST_F(Distribution, OpenErrorsTellTheirCause) {
  const struct {
    std::string path;
    EngineError::Cause cause;
  } cases[] = {
      {path("missing.txt"), EngineError::Cause::NotFound},
      {writeFile("utf16.txt", std::string("\xff\xfe" "1\0" "3\0", 6)), EngineError::Cause::Utf16Text},
  };
  for (const auto& c : cases) {
    try {
      countDistribution(c.path, SegmentAtlas::builtIn(), CancelToken::never());
      ADD_FAILURE() << c.path << " was counted";
    } catch (const EngineError& error) {
      EXPECT_EQ(error.cause(), c.cause) << error.what();
    }
  }
}

}  // namespace
}  // namespace tarvex::test
