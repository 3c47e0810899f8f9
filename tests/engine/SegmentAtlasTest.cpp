// The segment atlas against libphonenumber read a second way
// (atlas-reference.py asks the library's own geocoder, carrier lookup and
// number validation, and applies corrections.tsv itself), the data's
// quirks, the corrections, the counts per province and what a choice gives.

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::test {
namespace {

const SegmentAtlas& atlas() { return SegmentAtlas::builtIn(); }

struct Reference {
  struct Segment {
    std::string segment, place, carrier;
  };
  std::vector<Segment> segments;
  std::map<std::string, std::int32_t> provinces;  // English name -> segments
};

const Reference& reference() {
  static const Reference loaded = [] {
    Reference r;
    std::ifstream in(TARVEX_ATLAS_REFERENCE, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> fields;
      std::stringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      while (fields.size() < 4) fields.emplace_back();
      if (fields[0] == "segment") r.segments.push_back({fields[1], fields[2], fields[3]});
      if (fields[0] == "province") r.provinces[fields[1]] = std::stoi(fields[2]);
    }
    return r;
  }();
  return loaded;
}

bool startsWith(std::string_view s, std::string_view front) { return s.substr(0, front.size()) == front; }

// The library's answer for each sampled segment, against the atlas: no place
// where it names only the country; otherwise its text starts with the
// province and holds the city, in their short forms (it writes 内蒙古包头市
// and 天津 where the atlas writes 内蒙古自治区 包头市 and 天津市 天津市).
TEST(SegmentAtlas, AgreesWithTheLibraryOnASampleOfSegments) {
  ASSERT_GT(reference().segments.size(), 7000u) << "no reference read from " TARVEX_ATLAS_REFERENCE;
  for (const auto& [segment, place, carrier] : reference().segments) {
    SCOPED_TRACE(segment + " " + place + " " + carrier);
    const SegmentPlace found = atlas().lookup(segment);
    if (place.empty() || place == "中国") {
      EXPECT_EQ(found.city, -1);
      EXPECT_EQ(found.province, -1);
    } else {
      ASSERT_GE(found.city, 0);
      const AtlasCity& city = atlas().cities()[found.city];
      EXPECT_EQ(found.province, city.province);
      EXPECT_TRUE(startsWith(place, atlas().provinces()[city.province].shortName));
      EXPECT_NE(place.find(city.shortName), std::string::npos);
    }
    const std::string expectedCarrier = carrier.empty() ? "未知" : carrier == "CBN" ? "中国广电" : carrier;
    EXPECT_EQ(carrierName(found.carrier), expectedCarrier);
  }
}

TEST(SegmentAtlas, CountsPerProvinceAreTheData) {
  // The data's English province names, in administrative code order.
  const std::vector<std::pair<std::string, std::string>> provinces = {
      {"Beijing", "北京市"},      {"Tianjin", "天津市"},          {"Hebei", "河北省"},
      {"Shanxi", "山西省"},       {"Inner Mongolia", "内蒙古自治区"}, {"Liaoning", "辽宁省"},
      {"Jilin", "吉林省"},        {"Heilongjiang", "黑龙江省"},    {"Shanghai", "上海市"},
      {"Jiangsu", "江苏省"},      {"Zhejiang", "浙江省"},          {"Anhui", "安徽省"},
      {"Fujian", "福建省"},       {"Jiangxi", "江西省"},           {"Shandong", "山东省"},
      {"Henan", "河南省"},        {"Hubei", "湖北省"},             {"Hunan", "湖南省"},
      {"Guangdong", "广东省"},    {"Guangxi", "广西壮族自治区"},   {"Hainan", "海南省"},
      {"Chongqing", "重庆市"},    {"Sichuan", "四川省"},           {"Guizhou", "贵州省"},
      {"Yunnan", "云南省"},       {"Tibet", "西藏自治区"},         {"Shaanxi", "陕西省"},
      {"Gansu", "甘肃省"},        {"Qinghai", "青海省"},           {"Ningxia", "宁夏回族自治区"},
      {"Xinjiang", "新疆维吾尔自治区"},
  };
  ASSERT_EQ(atlas().provinces().size(), provinces.size());
  ASSERT_EQ(reference().provinces.size(), provinces.size());
  std::int32_t placed = 0;
  for (std::size_t i = 0; i < provinces.size(); ++i) {
    const AtlasProvince& province = atlas().provinces()[i];
    SCOPED_TRACE(provinces[i].first);
    EXPECT_EQ(province.name, provinces[i].second);
    EXPECT_EQ(province.total(), reference().provinces.at(provinces[i].first));
    std::int32_t ofCities = 0;
    for (const int c : province.cities) ofCities += atlas().cities()[c].total();
    EXPECT_EQ(ofCities, province.total());
    placed += province.total();
  }
  std::int32_t unplaced = 0;
  for (const std::int32_t n : atlas().unknownPlaceSegments()) unplaced += n;
  EXPECT_EQ(placed + unplaced, SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1);
}

struct QuirkRow {
  const char* segment;
  const char* province;  // "" for no place
  const char* city;
  const char* carrier;
};

void PrintTo(const QuirkRow& row, std::ostream* os) { *os << row.segment; }

class SegmentAtlasQuirks : public ::testing::TestWithParam<QuirkRow> {};

TEST_P(SegmentAtlasQuirks, NormalisedOneNamePerPlace) {
  const QuirkRow& row = GetParam();
  const SegmentPlace found = atlas().lookup(row.segment);
  if (row.province[0] == '\0') {
    EXPECT_EQ(found.city, -1);
  } else {
    ASSERT_GE(found.city, 0);
    EXPECT_EQ(atlas().provinces()[found.province].name, row.province);
    EXPECT_EQ(atlas().cities()[found.city].name, row.city);
  }
  EXPECT_EQ(carrierName(found.carrier), row.carrier);
}

INSTANTIATE_TEST_SUITE_P(
    Data, SegmentAtlasQuirks,
    ::testing::Values(QuirkRow{"1381500", "江苏省", "常州市", "中国移动"},
                      // 天津 beside 天津市: one place, the municipality its own city.
                      QuirkRow{"1772600", "天津市", "天津市", "中国电信"},
                      QuirkRow{"1302134", "天津市", "天津市", "中国联通"},
                      // Autonomous regions written short in the data.
                      QuirkRow{"1300095", "内蒙古自治区", "包头市", "中国联通"},
                      QuirkRow{"1300069", "广西壮族自治区", "南宁市", "中国联通"},
                      QuirkRow{"1309506", "新疆维吾尔自治区", "昌吉回族自治州", "中国联通"},
                      QuirkRow{"1307954", "宁夏回族自治区", "固原市", "中国联通"},
                      // CBN is 中国广电; only the country as place is no place.
                      QuirkRow{"1920000", "", "", "中国广电"},
                      QuirkRow{"1703000", "", "", "中国移动"},
                      // A place without a carrier, and neither.
                      QuirkRow{"1349000", "北京市", "北京市", "未知"},
                      QuirkRow{"1400000", "", "", "未知"},
                      // No segment of the atlas at all.
                      QuirkRow{"1299999", "", "", "未知"},
                      QuirkRow{"2000000", "", "", "未知"},
                      QuirkRow{"138150", "", "", "未知"},
                      QuirkRow{"13815000", "", "", "未知"},
                      QuirkRow{"13815O0", "", "", "未知"}));

// The corrections (corrections.tsv) over 8.12.57's data, with the segments
// around each, and the segments libphonenumber takes for no mobile numbers
// (154, 1740600 .. 1749999), which keep neither the data's carrier nor a
// place.
INSTANTIATE_TEST_SUITE_P(
    Corrections, SegmentAtlasQuirks,
    ::testing::Values(QuirkRow{"1979999", "", "", "中国移动"},
                      // 198 is 中国移动's; 8.12.57 says 中国电信.
                      QuirkRow{"1980000", "", "", "中国移动"},
                      QuirkRow{"1989999", "", "", "中国移动"},
                      QuirkRow{"1990000", "", "", "中国电信"},
                      // 17695: no place in 8.12.57; 天津 and five cities of 宁夏 since.
                      QuirkRow{"1769529", "", "", "中国联通"},
                      QuirkRow{"1769530", "宁夏回族自治区", "吴忠市", "中国联通"},
                      QuirkRow{"1769532", "宁夏回族自治区", "石嘴山市", "中国联通"},
                      QuirkRow{"1769535", "宁夏回族自治区", "中卫市", "中国联通"},
                      QuirkRow{"1769539", "宁夏回族自治区", "银川市", "中国联通"},
                      QuirkRow{"1769540", "天津市", "天津市", "中国联通"},
                      QuirkRow{"1769599", "天津市", "天津市", "中国联通"},
                      QuirkRow{"1769600", "山西省", "太原市", "中国联通"},
                      // No mobile numbers: the data's carrier goes too.
                      QuirkRow{"1539999", "湖南省", "长沙市", "中国电信"},
                      QuirkRow{"1540000", "", "", "未知"},
                      QuirkRow{"1549999", "", "", "未知"},
                      QuirkRow{"1550000", "吉林省", "长春市", "中国联通"},
                      QuirkRow{"1740599", "", "", "中国电信"},
                      QuirkRow{"1740600", "", "", "未知"},
                      QuirkRow{"1749999", "", "", "未知"},
                      QuirkRow{"1750000", "", "", "中国联通"}));

TEST(SegmentAtlas, PlacesAndTotalsAsTheDataHasThem) {
  std::int32_t withCarrier = 0;
  std::int32_t withCity = 0;
  for (const AtlasCity& city : atlas().cities()) {
    withCity += city.total();
    withCarrier += city.total() - city.segments[0];
  }
  for (std::size_t c = 1; c < kCarrierKinds; ++c) withCarrier += atlas().unknownPlaceSegments()[c];
  EXPECT_EQ(atlas().cities().size(), 340u);
  // 519,000 in 8.12.57's carrier data, less the 19,400 of 154 and
  // 1740600 .. 1749999; 321,047 with a city there, and the 70 of 17695.
  EXPECT_EQ(withCarrier, 499600);
  EXPECT_EQ(withCity, 321117);

  const auto nanjing = std::find_if(atlas().cities().begin(), atlas().cities().end(),
                                    [](const AtlasCity& c) { return c.name == "南京市"; });
  ASSERT_NE(nanjing, atlas().cities().end());
  EXPECT_EQ(nanjing->total(), 2934);
  EXPECT_EQ(nanjing->segments[static_cast<int>(Carrier::Mobile)], 1493);

  // Each province's cities largest first, and every city under its own
  // province exactly once.
  std::vector<int> seen(atlas().cities().size(), 0);
  for (std::size_t p = 0; p < atlas().provinces().size(); ++p) {
    const auto& cities = atlas().provinces()[p].cities;
    for (std::size_t i = 0; i < cities.size(); ++i) {
      ++seen[cities[i]];
      EXPECT_EQ(atlas().cities()[cities[i]].province, static_cast<int>(p));
      if (i > 0) {
        EXPECT_GE(atlas().cities()[cities[i - 1]].total(), atlas().cities()[cities[i]].total());
      }
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
}

// What a choice gives: its segments ascending, each of them chosen by place
// and carrier, as many as count() says, and none left out.
TEST(SegmentAtlas, AChoiceGivesExactlyItsSegmentsInOrder) {
  const auto nanjing = std::find_if(atlas().cities().begin(), atlas().cities().end(),
                                    [](const AtlasCity& c) { return c.name == "南京市"; });
  const int nanjingIndex = static_cast<int>(nanjing - atlas().cities().begin());
  struct ChoiceRow {
    const char* name;
    AtlasChoice choice;
    std::int32_t count;
  };
  AtlasChoice everything;
  for (std::size_t c = 0; c < atlas().cities().size(); ++c) everything.cities.push_back(static_cast<int>(c));
  everything.unknownPlace = true;
  AtlasChoice everythingAnyCarrier = everything;
  everythingAnyCarrier.carriers = AtlasChoice::kAnyCarrier;
  const std::vector<ChoiceRow> rows = {
      {"Nanjing, mobile", {{nanjingIndex}, false, AtlasChoice::bit(Carrier::Mobile)}, 1493},
      {"Nanjing twice, any named carrier", {{nanjingIndex, nanjingIndex}, false, AtlasChoice::kNamedCarriers},
       2934},
      {"no place, broadnet", {{}, true, AtlasChoice::bit(Carrier::Broadnet)},
       atlas().unknownPlaceSegments()[static_cast<int>(Carrier::Broadnet)]},
      {"nothing", {{}, false, AtlasChoice::kAnyCarrier}, 0},
      {"no carrier", {{nanjingIndex}, true, 0}, 0},
      {"the whole country, the four carriers", everything, 499600},
      {"every segment", everythingAnyCarrier, 700000},
  };
  for (const ChoiceRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(atlas().count(row.choice), row.count);
    const std::vector<std::string> segments = atlas().segments(row.choice);
    ASSERT_EQ(static_cast<std::int32_t>(segments.size()), row.count);
    EXPECT_TRUE(std::is_sorted(segments.begin(), segments.end()));
    EXPECT_EQ(std::adjacent_find(segments.begin(), segments.end()), segments.end());
    for (const std::string& segment : segments) {
      const SegmentPlace place = atlas().lookup(segment);
      const bool placeChosen =
          place.city < 0 ? row.choice.unknownPlace
                         : std::count(row.choice.cities.begin(), row.choice.cities.end(), place.city) > 0;
      ASSERT_TRUE(placeChosen && (row.choice.carriers & AtlasChoice::bit(place.carrier)) != 0) << segment;
    }
  }
}

TEST(SegmentAtlas, NamesItsData) {
  EXPECT_EQ(SegmentAtlas::dataName(), "libphonenumber");
  EXPECT_FALSE(SegmentAtlas::dataVersion().empty());
  EXPECT_EQ(SegmentAtlas::correctionCount(), 7);
  const std::string data = "libphonenumber " + std::string(SegmentAtlas::dataVersion());
  EXPECT_EQ(SegmentAtlas::builtInLabel(), data + " with corrections");
  EXPECT_EQ(SegmentAtlas::builtInLabelChinese(), data + "（含更正）");
  EXPECT_EQ(atlas().label(), SegmentAtlas::builtInLabel());
  EXPECT_EQ(atlas().labelChinese(), SegmentAtlas::builtInLabelChinese());
}

}  // namespace
}  // namespace tarvex::test
