// A piece's kept lines sorted by the file of the split they go to: each
// file's lines in input order, whatever the lines hold (short, long, not
// digits, no segment), wherever they lie in the piece; and the group of a
// number as the atlas's place of its first seven characters names it, also
// for an atlas with more files than a two-byte table holds.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/split/PieceByFile.h"
#include "engine/split/SplitGroups.h"

namespace tarvex::test {
namespace {

constexpr SplitFields kCityCarrier{false, true, true};

// file name: its lines, as the atlas's rule puts them.
std::map<std::string, std::string> expectedFiles(const SegmentAtlas& atlas, const std::vector<std::string>& lines) {
  std::map<std::string, std::string> files;
  for (const std::string& line : lines) {
    const SegmentPlace place = atlas.lookup(std::string_view(line).substr(0, SegmentAtlas::kSegmentLength));
    files[splitFileName(atlas, kCityCarrier, place)] += line + "\r\n";
  }
  return files;
}

std::map<std::string, std::string> sortedFiles(const SplitGroups& groups, const std::vector<std::string>& lines) {
  KeptLines kept;
  for (const std::string& line : lines) kept.append(line);
  PieceByFile piece;
  // Twice: the second fill reuses the first one's buffers.
  piece.fill(kept, groups);
  piece.fill(kept, groups);
  std::map<std::string, std::string> files;
  std::uint32_t previous = 0;
  for (const PieceByFile::Stretch& stretch : piece.stretches()) {
    EXPECT_TRUE(files.empty() || stretch.group > previous) << "stretches out of group order";
    previous = stretch.group;
    files[groups.name(stretch.group)] += std::string(piece.bytesOf(stretch));
  }
  return files;
}

struct PieceRow {
  const char* name;
  std::vector<std::string> lines;
};

void PrintTo(const PieceRow& row, std::ostream* os) { *os << row.name; }

std::vector<std::string> manyNumbers(int count, int step) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::to_string(13000000000LL + (static_cast<long long>(i) * step % 7000000) * 10000 + i % 10000));
  }
  return lines;
}

std::vector<std::string> withTail(std::vector<std::string> lines, const std::string& tail) {
  for (std::string& line : lines) line += tail;
  return lines;
}

const std::string kLong(70, '9');

class PieceSort : public ::testing::TestWithParam<PieceRow> {};

TEST_P(PieceSort, EachFileHasItsLinesInInputOrder) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const SplitGroups groups(atlas, kCityCarrier);
  EXPECT_EQ(sortedFiles(groups, GetParam().lines), expectedFiles(atlas, GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PieceSort,
    ::testing::Values(PieceRow{"ElevenDigitNumbers", manyNumbers(3000, 7919)},
                      PieceRow{"OddLines",
                               {"", "1", "138140", "1381400", "13814000", "1299999", "2000000", "1381a00001",
                                "abc13814000001", "1381 4000001", "+8613814000001", "13814000001" + kLong, kLong,
                                "13814000001", "中13814000001", "0000000"}},
                      PieceRow{"ShortLinesAtTheEnd", {"13814000001", "13000060001", "19200000001", "", "7", "1381400"}},
                      PieceRow{"LongLinesAtTheEnd", {"13814000001", "1300006000112345678901234567890", kLong + kLong}},
                      PieceRow{"NoLines", {}},
                      // Lines of one length: longer than one wide move, the
                      // shortest with a segment, not digits; and lines
                      // whose lengths only average the first one's.
                      PieceRow{"LongLinesOfOneLength", withTail(manyNumbers(500, 7919), "123456789")},
                      PieceRow{"SegmentLongLines", {"1381400", "1300006", "1920000", "1299999", "1381400"}},
                      PieceRow{"OneLengthNotAllDigits", {"1381a000001", "13814000001", "+8613814001", "13000060001"}},
                      PieceRow{"LengthsOnlyAverageTheFirst", {"13814000001", "130000600", "1920000000112"}}),
    [](const ::testing::TestParamInfo<PieceRow>& paramInfo) { return paramInfo.param.name; });

// Thousands of cities, one segment each: more files than two bytes number.
TEST(SplitGroupsTable, ManyFilesTakeTheWideTable) {
  const SegmentAtlas& base = SegmentAtlas::builtIn();
  AtlasPatch patch;
  constexpr int kCities = 14000;
  for (int i = 0; i < kCities; ++i) {
    patch.cities.push_back({0, "新城" + std::to_string(i) + "市", "新城" + std::to_string(i)});
    patch.rows.push_back({1300000 + 50 * i, static_cast<std::int32_t>(base.cities().size()) + i, Carrier::Mobile});
  }
  const SegmentAtlas atlas = base.patched(patch, {"many.csv", kCities});
  const SplitGroups groups(atlas, kCityCarrier);
  ASSERT_GT(groups.count(), std::size_t{65536});
  std::vector<std::string> lines;
  for (int i = kCities - 40; i < kCities; ++i) {
    lines.push_back(std::to_string(1300000 + 50 * i) + "0001");
    lines.push_back(std::to_string(1300000 + 50 * i + 1) + "0002");
  }
  EXPECT_EQ(groups.name(groups.of(lines.front())), "北京市-新城13960市-中国移动.txt");
  EXPECT_EQ(sortedFiles(groups, lines), expectedFiles(atlas, lines));
}

}  // namespace
}  // namespace tarvex::test
