// The split's file names: the fields in the order province, city, carrier
// whatever order they were asked in, the unknowns, and names made safe on
// Windows and Linux whatever the segment data holds.

#include <string>

#include <gtest/gtest.h>

#include "engine/split/SplitNames.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

// Drives the naming functions from tables of rows. A NameRow takes a phone line through the
// built-in atlas, by its leading segment, and on to splitFileName; a SafeRow hands a base name
// straight to safeFileName. Two plain tests then check the complete name list and the case-blind
// key. Expected places and carriers rest on the atlas data, so changing that data can break rows
// while the naming code is unchanged.
struct NameRow {
  const char* name;
  SplitFields fields;
  const char* number;
  const char* file;
};

// googletest finds this through the namespace of NameRow and shows the row's name on failure
// instead of its raw bytes.
void PrintTo(const NameRow& row, std::ostream* os) { *os << row.name; }

class SplitFileNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(SplitFileNames, NameTheFieldsInTheirOrder) {
  const NameRow& row = GetParam();
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const std::string_view number = row.number;
  // substr stops at the end of a shorter line, so "138" and "" reach lookup as they are and
  // nothing throws here.
  EXPECT_EQ(splitFileName(atlas, row.fields, atlas.lookup(number.substr(0, SegmentAtlas::kSegmentLength))),
            row.file);
}

constexpr SplitFields kProvince{true, false, false};
constexpr SplitFields kCity{false, true, false};
constexpr SplitFields kCarrier{false, false, true};
constexpr SplitFields kCityCarrier{false, true, true};
constexpr SplitFields kProvinceCarrier{true, false, true};

// 13490000001 has a place but no carrier and 13447100001 the reverse, so the two unknowns are
// independent. An unknown place stands for province and city with one text, not two. Row names
// become test names, which googletest wants unique.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitFileNames,
    ::testing::Values(NameRow{"Province", kProvince, "13814000001", "江苏省.txt"},
                      NameRow{"CityBringsItsProvince", kCity, "13814000001", "江苏省-南京市.txt"},
                      NameRow{"Carrier", kCarrier, "13814000001", "中国移动.txt"},
                      NameRow{"CityAndCarrier", kCityCarrier, "13814000001", "江苏省-南京市-中国移动.txt"},
                      NameRow{"ProvinceAndCarrier", kProvinceCarrier, "13000060001", "江苏省-中国联通.txt"},
                      NameRow{"Municipality", kCity, "13490000001", "北京市-北京市.txt"},
                      NameRow{"UnknownCarrier", kCityCarrier, "13490000001", "北京市-北京市-未知运营商.txt"},
                      NameRow{"UnknownPlace", kCityCarrier, "13447100001", "未知归属地-中国移动.txt"},
                      NameRow{"NoSegmentOfTheAtlas", kCityCarrier, "12345678901", "未知归属地-未知运营商.txt"},
                      NameRow{"ShortLine", kProvince, "138", "未知归属地.txt"},
                      NameRow{"NotDigits", kCarrier, "abc", "未知运营商.txt"},
                      NameRow{"EmptyLine", kProvince, "", "未知归属地.txt"}),
    [](const ::testing::TestParamInfo<NameRow>& paramInfo) { return paramInfo.param.name; });

// The texts are std::string because a base may hold a zero byte, where a const char* would end.
struct SafeRow {
  const char* name;
  std::string base;
  std::string file;
};

void PrintTo(const SafeRow& row, std::ostream* os) { *os << row.name; }

class SafeFileNames : public ::testing::TestWithParam<SafeRow> {};

TEST_P(SafeFileNames, AreSafeOnEverySystem) { EXPECT_EQ(safeFileName(GetParam().base), GetParam().file); }

// The control row passes its length, 7, to keep the zero byte; 01, tab, 7f and 00 each become one
// underscore. Trimming ".." leaves nothing, hence "_". A device name counts up to the first dot,
// trailing blank ignored: "prn .x" gets the underscore, COM10 does not.
INSTANTIATE_TEST_SUITE_P(
    Rows, SafeFileNames,
    ::testing::Values(SafeRow{"Plain", "江苏省-南京市", "江苏省-南京市.txt"},
                      SafeRow{"ForbiddenCharacters", "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.txt"},
                      SafeRow{"ControlCharacters", std::string("\x01x\ty\x7f\0z", 7), "_x_y__z.txt"},
                      SafeRow{"TrailingDotsAndBlanks", "南京. . ", "南京.txt"},
                      SafeRow{"OnlyDots", "..", "_.txt"},
                      SafeRow{"Empty", "", "_.txt"},
                      SafeRow{"ReservedDevice", "CON", "_CON.txt"},
                      SafeRow{"ReservedInAnyCase", "nul", "_nul.txt"},
                      SafeRow{"ReservedBeforeADot", "aux.data", "_aux.data.txt"},
                      SafeRow{"ReservedWithTrailingBlank", "prn .x", "_prn .x.txt"},
                      SafeRow{"NumberedDevice", "com1", "_com1.txt"},
                      SafeRow{"SuperscriptDevice", "LPT\xC2\xB9", "_LPT\xC2\xB9.txt"},
                      SafeRow{"NotADevice", "COM10", "COM10.txt"},
                      SafeRow{"DeviceInsideAName", "CON-中国移动", "CON-中国移动.txt"},
                      // 300 bytes of three-byte characters: cut at a whole one.
                      SafeRow{"CappedAtAWholeCharacter", [] {
                                std::string s;
                                for (int i = 0; i < 100; ++i) s += "江";
                                return s;
                              }(),
                              [] {
                                // 65 characters of 3 bytes make 195, or 199 with .txt; a 66th
                                // would bring the base to 198, past the cap.
                                std::string s;
                                for (int i = 0; i < 65; ++i) s += "江";
                                return s + ".txt";
                              }()}),
    [](const ::testing::TestParamInfo<SafeRow>& paramInfo) { return paramInfo.param.name; });

TEST(SplitFileNameList, HoldsEveryNameOnceWithTheUnknownsLast) {
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  const std::vector<std::string> names = splitFileNames(atlas, kCityCarrier);
  // The extra one is the unknown place; carriers need none because kCarrierKinds already counts
  // the unknown carrier.
  EXPECT_EQ(names.size(), (atlas.cities().size() + 1) * kCarrierKinds);
  EXPECT_EQ(names.back(), "未知归属地-未知运营商.txt");
  EXPECT_EQ(splitFileNames(atlas, kCarrier),
            (std::vector<std::string>{"中国移动.txt", "中国联通.txt", "中国电信.txt", "中国广电.txt", "未知运营商.txt"}));
  EXPECT_EQ(splitFileNames(atlas, kProvince).size(), atlas.provinces().size() + 1);
}

// The names differ only in ASCII letters, extension included; Windows normally treats such names
// as one file.
TEST(SplitFileNameKey, IgnoresAsciiCase) { EXPECT_EQ(fileNameKey("Abc-中国.txt"), fileNameKey("aBC-中国.TXT")); }

}  // namespace
}  // namespace tarvex::test
