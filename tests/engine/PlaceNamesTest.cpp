// The naming rule for places, one row per form of a name, and the carriers'
// names; the search a chooser's field makes and the suggestions for an
// unknown name.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/atlas/PlaceNames.h"

namespace tarvex::test {
namespace {

using Names = std::vector<std::string>;

Names fullNames(const std::vector<PlaceRef>& places) {
  Names names;
  for (const PlaceRef& place : places) names.push_back(fullPlaceName(SegmentAtlas::builtIn(), place));
  return names;
}

struct NameRow {
  const char* name;
  Names means;  // full names; none: unknown; two or more: ambiguous
};

void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class PlaceNameRule : public ::testing::TestWithParam<NameRow> {};

TEST_P(PlaceNameRule, NamesThePlaces) {
  EXPECT_EQ(fullNames(findPlaces(SegmentAtlas::builtIn(), GetParam().name)), GetParam().means);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PlaceNameRule,
    ::testing::Values(
        // As the atlas writes it, and without the suffix.
        NameRow{"江苏省", {"江苏省"}}, NameRow{"江苏", {"江苏省"}},
        NameRow{"南京市", {"江苏省南京市"}}, NameRow{"南京", {"江苏省南京市"}},
        NameRow{"延边朝鲜族自治州", {"吉林省延边朝鲜族自治州"}}, NameRow{"延边", {"吉林省延边朝鲜族自治州"}},
        NameRow{"广西壮族自治区", {"广西壮族自治区"}}, NameRow{"广西", {"广西壮族自治区"}},
        NameRow{"内蒙古", {"内蒙古自治区"}}, NameRow{"锡林郭勒", {"内蒙古自治区锡林郭勒盟"}},
        NameRow{"大兴安岭地区", {"黑龙江省大兴安岭地区"}}, NameRow{"神农架", {"湖北省神农架林区"}},
        // A municipality is its own city; its names mean the province.
        NameRow{"北京市", {"北京市"}}, NameRow{"北京", {"北京市"}}, NameRow{"天津", {"天津市"}},
        // A city with its province in front, in every form.
        NameRow{"江苏省南京市", {"江苏省南京市"}}, NameRow{"江苏南京", {"江苏省南京市"}},
        NameRow{"江苏省南京", {"江苏省南京市"}}, NameRow{"江苏南京市", {"江苏省南京市"}},
        NameRow{"内蒙古包头", {"内蒙古自治区包头市"}}, NameRow{"吉林吉林", {"吉林省吉林市"}},
        // A short name of a province and one of its cities: the province;
        // the city's full name still names the city.
        NameRow{"吉林", {"吉林省"}}, NameRow{"吉林市", {"吉林省吉林市"}},
        // Ambiguous: a province and a city of another province.
        NameRow{"海南", {"海南省", "青海省海南藏族自治州"}},
        NameRow{"海南藏族自治州", {"青海省海南藏族自治州"}}, NameRow{"青海海南", {"青海省海南藏族自治州"}},
        // Unknown.
        NameRow{"", {}}, NameRow{"南", {}}, NameRow{"Nanjing", {}}, NameRow{"江苏北京", {}},
        NameRow{"南京 ", {}}, NameRow{"江苏省 南京市", {}}));

TEST(PlaceNames, SuggestsUpToFiveNamesThatContainTheText) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  EXPECT_EQ(placesContaining(atlas, "南京"), Names{"江苏省南京市"});
  EXPECT_EQ(placesContaining(atlas, "南京", 0), Names{});
  EXPECT_EQ(placesContaining(atlas, "州").size(), 5u);
  EXPECT_EQ(placesContaining(atlas, "江苏").front(), "江苏省");
  EXPECT_EQ(placesContaining(atlas, "Nanjing"), Names{});
  EXPECT_EQ(placesContaining(atlas, ""), Names{});
}

TEST(PlaceNames, SearchShowsNamedPlacesElseThoseContainingTheText) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  EXPECT_EQ(fullNames(searchPlaces(atlas, "江苏")), Names{"江苏省"});
  EXPECT_EQ(fullNames(searchPlaces(atlas, "江苏南京")), Names{"江苏省南京市"});
  EXPECT_EQ(fullNames(searchPlaces(atlas, "海南")), (Names{"海南省", "青海省海南藏族自治州"}));
  EXPECT_EQ(fullNames(searchPlaces(atlas, "南京x")), Names{});
  // Typing on: 南 names nothing yet, so every place holding it shows.
  const Names partial = fullNames(searchPlaces(atlas, "南"));
  EXPECT_GT(partial.size(), 10u);
  for (const std::string& name : partial) EXPECT_NE(name.find("南"), std::string::npos) << name;
  EXPECT_EQ(searchPlaces(atlas, "").size(), atlas.provinces().size());
}

TEST(PlaceNames, CarriersByShortAndFullName) {
  struct Row {
    const char* name;
    std::optional<Carrier> carrier;
  };
  for (const Row& row : {Row{"移动", Carrier::Mobile}, Row{"中国移动", Carrier::Mobile},
                         Row{"联通", Carrier::Unicom}, Row{"中国联通", Carrier::Unicom},
                         Row{"电信", Carrier::Telecom}, Row{"中国电信", Carrier::Telecom},
                         Row{"广电", Carrier::Broadnet}, Row{"中国广电", Carrier::Broadnet},
                         Row{"CBN", std::nullopt}, Row{"未知", std::nullopt}, Row{"", std::nullopt},
                         Row{"移动 ", std::nullopt}}) {
    EXPECT_EQ(findCarrier(row.name), row.carrier) << row.name;
  }
  EXPECT_EQ(carrierNames().size(), 8u);
}

}  // namespace
}  // namespace tarvex::test
