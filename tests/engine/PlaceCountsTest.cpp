// Where the kept numbers come from: one line per place and carrier, largest
// first, numbers that are no segment under 未知, and the counts add up to
// the kept numbers.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "engine/reports/PlaceCounts.h"

namespace tarvex::test {
namespace {

class PlaceCountsFile : public TempFolder {};

TEST_F(PlaceCountsFile, OneLinePerPlaceAndCarrierLargestFirst) {
  KeptLines kept;
  for (const char* number : {"13815001234", "19200001111", "13815009999", "abc", "13491234567",
                             "17030001234", "1381500", "17726001234", "138150", "", "13815001234"}) {
    kept.append(number);
  }
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  // Ties keep the atlas order (provinces by code), 未知 last.
  EXPECT_EQ(visible(placeCountsText(atlas, countKeptByPlace(atlas, kept))), visible("江苏省\t常州市\t中国移动\t4\r\n"
                                             "未知\t未知\t未知\t3\r\n"
                                             "北京市\t北京市\t未知\t1\r\n"
                                             "天津市\t天津市\t中国电信\t1\r\n"
                                             "未知\t未知\t中国移动\t1\r\n"
                                             "未知\t未知\t中国广电\t1\r\n"));
}

TEST_F(PlaceCountsFile, CountsAddUpToTheKeptNumbers) {
  KeptLines kept;
  for (std::int32_t i = 0; i < 5000; ++i) kept.append(std::to_string(13000000000 + i * 1399217LL));
  std::int64_t total = 0;
  for (const PlaceCount& count : countKeptByPlace(SegmentAtlas::builtIn(), kept)) {
    EXPECT_GT(count.count, 0);
    total += count.count;
  }
  EXPECT_EQ(total, kept.count());
}

TEST_F(PlaceCountsFile, NoKeptNumbersWriteAnEmptyFile) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  EXPECT_EQ(placeCountsText(atlas, countKeptByPlace(atlas, KeptLines())), "");
}

}  // namespace
}  // namespace tarvex::test
