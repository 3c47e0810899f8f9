// A user's own segment table read onto the built-in atlas: the formats
// (delimiters, quotes, header names, line ends), the encodings (UTF-8 with
// and without its mark, GB18030), the names of places and carriers as the
// atlas writes them, the refusals with their lines; and the atlas written
// out as CSV, read back to the same data.

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/atlas/PlaceNames.h"
#include "engine/atlas/SegmentData.h"
#include "engine/base/EngineError.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

const SegmentAtlas& builtIn() { return SegmentAtlas::builtIn(); }

// A segment as "province/city/carrier", "" for an unknown part.
std::string described(const SegmentAtlas& atlas, const char* segment) {
  const SegmentPlace place = atlas.lookup(segment);
  std::string text;
  if (place.city >= 0) {
    const AtlasCity& city = atlas.cities()[static_cast<std::size_t>(place.city)];
    text = atlas.provinces()[static_cast<std::size_t>(city.province)].name + "/" + city.name;
  } else {
    text = "/";
  }
  return text + "/" + (place.carrier == Carrier::Unknown ? "" : std::string(carrierName(place.carrier)));
}

SegmentAtlas imported(const std::string& bytes, std::int32_t* segments = nullptr) {
  const SegmentTable table = readSegmentTable(builtIn(), bytes, "t.csv");
  if (segments != nullptr) *segments = table.segments;
  return builtIn().patched(table.patch, AtlasSource{"t.csv", table.segments});
}

struct ImportRow {
  const char* name;
  std::string bytes;
  // Segments and what they are afterwards, as described() writes them.
  std::vector<std::pair<const char*, const char*>> expected;
  std::int32_t segments;  // how many the table names
};

void PrintTo(const ImportRow& row, std::ostream* os) { *os << row.name; }

class SegmentTableImport : public ::testing::TestWithParam<ImportRow> {};

TEST_P(SegmentTableImport, GivesTheSegmentsItNamesAndLeavesTheRest) {
  const ImportRow& row = GetParam();
  std::int32_t segments = -1;
  const SegmentAtlas atlas = imported(row.bytes, &segments);
  for (const auto& [segment, expected] : row.expected) {
    EXPECT_EQ(described(atlas, segment), expected) << segment;
  }
  EXPECT_EQ(segments, row.segments);
  // A segment no row names, as the built-in data has it.
  EXPECT_EQ(described(atlas, "1391503"), described(builtIn(), "1391503"));
  EXPECT_EQ(described(atlas, "1391503"), "江苏省/常州市/中国移动");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SegmentTableImport,
    ::testing::Values(
        // Columns found by their names, in any order; others ignored.
        ImportRow{"ChineseHeaderAnyOrder",
                  "区号,城市,号段,邮编,运营商,省份\r\n025,南京,1300000,210000,移动,江苏\r\n",
                  {{"1300000", "江苏省/南京市/中国移动"}},
                  1},
        ImportRow{"OtherChineseNames",
                  "号码段\t省\t市\t卡类型\n1300000\t江苏\t南京\t中国联通\n",
                  {{"1300000", "江苏省/南京市/中国联通"}},
                  1},
        ImportRow{"EnglishNamesInAnyCase",
                  "Prefix|PROVINCE|City|ISP\r\n1300000|江苏|南京|电信\r\n",
                  {{"1300000", "江苏省/南京市/中国电信"}},
                  1},
        ImportRow{"SegmentAndCarrierColumns",
                  "segment;carrier\r\n1300000;广电\r\n",
                  {{"1300000", "//中国广电"}},
                  1},
        // Without a header: segment, province, city, carrier.
        ImportRow{"NoHeaderComma", "1300000,江苏,南京,移动\r\n1300001,江苏,苏州,联通",
                  {{"1300000", "江苏省/南京市/中国移动"}, {"1300001", "江苏省/苏州市/中国联通"}}, 2},
        ImportRow{"NoHeaderTab", "1300000\t江苏\t南京\t移动\n",
                  {{"1300000", "江苏省/南京市/中国移动"}}, 1},
        ImportRow{"Semicolons", "1300000;江苏;南京;移动\n1300001;;;\n", {{"1300000", "江苏省/南京市/中国移动"}, {"1300001", "//"}}, 2},
        ImportRow{"Pipes", "1300000|江苏|南京|移动\n", {{"1300000", "江苏省/南京市/中国移动"}}, 1},
        ImportRow{"SegmentsAlone", "1300000\n1300001\n", {{"1300000", "//"}, {"1300001", "//"}}, 2},
        // Quoted as in CSV: delimiters and doubled quotes inside, blanks
        // around, line ends inside.
        ImportRow{"Quoted",
                  "\"号段\",\"省份\",\"城市\",\"运营商\"\r\n\"1300000\",\" 江苏 \",\"南京\",\"移动\"\r\n"
                  "1300001,江苏,\"新区,\"\"一\"\"\",联通\r\n1300002,江苏,\"两\r\n行\",电信\r\n",
                  {{"1300000", "江苏省/南京市/中国移动"},
                   {"1300001", "江苏省/新区,\"一\"/中国联通"},
                   {"1300002", "江苏省/两\r\n行/中国电信"}},
                  3},
        // Blank lines, rows of empty fields, CR alone, no last line end.
        ImportRow{"BlankLinesAndLineEnds", "\r\n1300000,江苏,南京,移动\r\r\n,,,\r\n  \n1300001,江苏,南京,联通",
                  {{"1300000", "江苏省/南京市/中国移动"}, {"1300001", "江苏省/南京市/中国联通"}}, 2},
        // Encodings.
        ImportRow{"Utf8Mark", "\xEF\xBB\xBF号段,省份,城市,运营商\r\n1300000,江苏,南京,移动\r\n",
                  {{"1300000", "江苏省/南京市/中国移动"}}, 1},
        ImportRow{"Gb18030",
                  "\xBA\xC5\xB6\xCE,\xCA\xA1\xB7\xDD,\xB3\xC7\xCA\xD0,\xD4\xCB\xD3\xAA\xC9\xCC\r\n"
                  "1380000,\xC4\xDA\xC3\xC9\xB9\xC5,\xBA\xF4\xBA\xCD\xBA\xC6\xCC\xD8,\xD6\xD0\xB9\xFA\xC1\xAA\xCD\xA8\r\n",
                  {{"1380000", "内蒙古自治区/呼和浩特市/中国联通"}},
                  1},
        ImportRow{"Gb18030WithoutHeader", "1300000,\xBD\xAD\xCB\xD5,\xC4\xCF\xBE\xA9,\xD2\xC6\xB6\xAF\r\n",
                  {{"1300000", "江苏省/南京市/中国移动"}}, 1},
        // Places by the naming rule, as the atlas writes them.
        ImportRow{"PlaceNames",
                  "1300000,江苏省,南京市,移动\n1300001,江苏,江苏南京,移动\n1300002,广西壮族自治区,南宁,移动\n"
                  "1300003,广西,南宁市,移动\n1300004,新疆,昌吉,移动\n1300005,北京,,移动\n1300006,北京市,北京,移动\n"
                  "1300007,吉林,吉林,移动\n1300008,青海,海南,移动\n",
                  {{"1300000", "江苏省/南京市/中国移动"},
                   {"1300001", "江苏省/南京市/中国移动"},
                   {"1300002", "广西壮族自治区/南宁市/中国移动"},
                   {"1300003", "广西壮族自治区/南宁市/中国移动"},
                   {"1300004", "新疆维吾尔自治区/昌吉回族自治州/中国移动"},
                   {"1300005", "北京市/北京市/中国移动"},
                   {"1300006", "北京市/北京市/中国移动"},
                   {"1300007", "吉林省/吉林市/中国移动"},
                   {"1300008", "青海省/海南藏族自治州/中国移动"}},
                  9},
        // A city the atlas does not know: a new one of its province, one
        // city however often named.
        ImportRow{"NewCity", "1300000,江苏,苏州工业园区,移动\n1300001,江苏省,江苏省苏州工业园区,联通\n",
                  {{"1300000", "江苏省/苏州工业园区/中国移动"}, {"1300001", "江苏省/苏州工业园区/中国联通"}}, 2},
        // Carriers by their word, virtual operators named after one too.
        ImportRow{"Carriers",
                  "1300000,,,中国移动\n1300001,,,联通\n1300002,,,中国电信虚拟运营商\n1300003,,,移动虚拟\n"
                  "1300004,,,中国广电\n1300005,,,虚拟运营商\n1300006,,,未知\n1300007,,,移动联通\n1300008,,,\n",
                  {{"1300000", "//中国移动"},
                   {"1300001", "//中国联通"},
                   {"1300002", "//中国电信"},
                   {"1300003", "//中国移动"},
                   {"1300004", "//中国广电"},
                   {"1300005", "//"},
                   {"1300006", "//"},
                   {"1300007", "//"},
                   {"1300008", "//"}},
                  9},
        // A later row for a segment wins; it counts once.
        ImportRow{"LaterRowWins", "1300000,江苏,南京,移动\n1300000,浙江,杭州,电信\n",
                  {{"1300000", "浙江省/杭州市/中国电信"}}, 1},
        // Any segment of the range, also one the data has nothing for.
        ImportRow{"EdgesOfTheRange", "1300000,江苏,南京,移动\n1999999,江苏,南京,移动\n1540000,江苏,南京,移动\n",
                  {{"1300000", "江苏省/南京市/中国移动"}, {"1999999", "江苏省/南京市/中国移动"},
                   {"1540000", "江苏省/南京市/中国移动"}},
                  3},
        ImportRow{"Empty", "", {}, 0},
        ImportRow{"HeaderAlone", "号段,省份,城市,运营商\r\n", {}, 0}),
    [](const ::testing::TestParamInfo<ImportRow>& paramInfo) { return std::string(paramInfo.param.name); });

struct RefusedRow {
  const char* name;
  std::string bytes;
  std::int64_t line;  // 0: the file as a whole
  const char* chinese;
  const char* english;
};

void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }

class SegmentTableRefused : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(SegmentTableRefused, NamesTheFileTheLineAndTheReason) {
  const RefusedRow& row = GetParam();
  try {
    readSegmentTable(builtIn(), row.bytes, "x.csv");
    FAIL() << "read";
  } catch (const SegmentDataError& e) {
    EXPECT_EQ(e.path(), "x.csv");
    EXPECT_EQ(e.line(), row.line);
    const std::string at = row.line > 0 ? " 第 " + std::to_string(row.line) + " 行" : "";
    const std::string atEnglish = row.line > 0 ? " line " + std::to_string(row.line) : "";
    EXPECT_EQ(e.chineseText(), "归属地数据 x.csv" + at + "：" + row.chinese);
    EXPECT_EQ(e.englishText(), "segment data x.csv" + atEnglish + ": " + row.english);
    EXPECT_EQ(std::string(e.what()), e.englishText());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SegmentTableRefused,
    ::testing::Values(
        RefusedRow{"ShortSegment", "1300000,江苏,南京,移动\n\n13800,江苏,南京,移动\n", 3, "号段“13800”不是 7 位手机号段",
                   "\"13800\" is not a 7-digit mobile segment"},
        RefusedRow{"LongSegment", "13800000,江苏,南京,移动\n", 1, "号段“13800000”不是 7 位手机号段",
                   "\"13800000\" is not a 7-digit mobile segment"},
        RefusedRow{"BelowTheRange", "1299999,江苏,南京,移动\n", 1, "号段“1299999”不是 7 位手机号段",
                   "\"1299999\" is not a 7-digit mobile segment"},
        RefusedRow{"AboveTheRange", "2000000\n", 1, "号段“2000000”不是 7 位手机号段",
                   "\"2000000\" is not a 7-digit mobile segment"},
        RefusedRow{"NotDigits", "138OOOO,江苏,南京\n", 1, "号段“138OOOO”不是 7 位手机号段",
                   "\"138OOOO\" is not a 7-digit mobile segment"},
        // A header row whose names are not the table's own is a row.
        RefusedRow{"UnknownHeader", "号码前缀,地区\r\n1300000,江苏\r\n", 1, "号段“号码前缀”不是 7 位手机号段",
                   "\"号码前缀\" is not a 7-digit mobile segment"},
        RefusedRow{"NoSegment", "号段,省份,城市\n1300000,江苏,南京\n,江苏,南京\n", 3, "没有号段", "no segment"},
        RefusedRow{"UnknownProvince", "1300000,火星,南京,移动\n", 1, "未知的省份“火星”", "unknown province \"火星\""},
        RefusedRow{"CityWithoutProvince", "1300000,,南京,移动\n", 1, "城市“南京”没有省份",
                   "city \"南京\" has no province"},
        RefusedRow{"ProvinceWithoutCity", "1300000,江苏,,移动\n", 1, "“江苏”没有写城市",
                   "no city given for \"江苏\""},
        RefusedRow{"HeaderWithoutSegmentColumn", "省份,城市,运营商\n江苏,南京,移动\n", 1,
                   "表头中没有号段列（号段、号码段、segment 或 prefix）",
                   "the header has no segment column (号段, 号码段, segment or prefix)"},
        // Lines as the file has them: a quoted field over two lines, CR
        // alone.
        RefusedRow{"LineAfterAQuotedLineEnd", "1300000,江苏,\"南\n京\",移动\r1300001,火星,南京,移动\n", 3,
                   "未知的省份“火星”", "unknown province \"火星\""},
        RefusedRow{"QuoteNeverClosed", "1300000,江苏,南京,移动\n1300001,江苏,\"南京,移动\n1300002,江苏,南京,移动\n", 2,
                   "引号没有结束", "a quoted field is not closed"},
        // Neither encoding: where the first byte that fits neither stands.
        RefusedRow{"NeitherUtf8NorGb18030", "1300000,江苏,南京,移动\n1300001,\xBD\xAD\xFF\n", 2,
                   "不是 UTF-8 或 GB18030 文本", "neither UTF-8 nor GB18030 text"},
        RefusedRow{"Gb18030CutShort", "1300000,\xBD\xAD\xCB", 1, "不是 UTF-8 或 GB18030 文本",
                   "neither UTF-8 nor GB18030 text"},
        RefusedRow{"Utf16", std::string("\xFF\xFE" "1\0" "3\0", 6), 0,
                   "是 UTF-16（Unicode）文本，请另存为 UTF-8 或 GB18030（ANSI）",
                   "UTF-16 (Unicode) text; save it as UTF-8 or GB18030 (ANSI)"}),
    [](const ::testing::TestParamInfo<RefusedRow>& paramInfo) { return std::string(paramInfo.param.name); });

// Several files in turn, each over the atlas before it, named in the label.
class SegmentTableFiles : public TempFolder {};

TEST_F(SegmentTableFiles, LaterFilesWinAndTheLabelNamesThem) {
  writeFile("a.csv", "1300000,江苏,南京,移动\n1300001,江苏,苏州工业园区,移动\n");
  writeFile("b.txt", "1300000\t浙江\t杭州\t电信\n");
  const SegmentAtlas atlas = withSegmentTables(builtIn(), {path("a.csv"), path("b.txt")});
  EXPECT_EQ(described(atlas, "1300000"), "浙江省/杭州市/中国电信");
  EXPECT_EQ(described(atlas, "1300001"), "江苏省/苏州工业园区/中国移动");
  ASSERT_EQ(atlas.sources().size(), 2u);
  EXPECT_EQ(atlas.label(), path("a.csv") + " (2 segments), " + path("b.txt") + " (1 segment) and " +
                               SegmentAtlas::builtInLabel());
  EXPECT_EQ(atlas.labelChinese(), path("a.csv") + "（2 个号段）、" + path("b.txt") + "（1 个号段）与 " +
                                      SegmentAtlas::builtInLabelChinese());
  // The new city is a place like the others: by name, and counted.
  const std::vector<PlaceRef> found = findPlaces(atlas, "苏州工业园区");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(atlas.cities()[static_cast<std::size_t>(found[0].index)].total(), 1);
  // The built-in atlas is as it was.
  EXPECT_EQ(described(builtIn(), "1300000"), "山东省/济南市/中国联通");
  EXPECT_TRUE(findPlaces(builtIn(), "苏州工业园区").empty());
}

TEST_F(SegmentTableFiles, MissingFileIsTheEnginesError) {
  try {
    withSegmentTables(builtIn(), {path("missing.csv")});
    FAIL() << "read";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.kind(), EngineError::Kind::CannotOpen);
  }
}

// A patched atlas counts anew: the cities a table fills and empties, and
// each province's cities largest first again.
TEST(SegmentAtlasPatch, CountsFollowTheRows) {
  std::string rows;
  // All of 苏州's segments to 南京, which then leads 江苏; 苏州 has none left.
  for (std::int32_t s = SegmentAtlas::kFirstSegment; s <= SegmentAtlas::kLastSegment; ++s) {
    const SegmentPlace place = builtIn().at(s);
    if (place.city >= 0 && builtIn().cities()[static_cast<std::size_t>(place.city)].name == "苏州市") {
      rows += std::to_string(s) + ",江苏,南京," + std::string(carrierName(place.carrier)) + "\n";
    }
  }
  const SegmentAtlas atlas = imported(rows);
  const auto cityOf = [](const SegmentAtlas& a, const char* name) {
    return *std::find_if(a.cities().begin(), a.cities().end(), [&](const AtlasCity& c) { return c.name == name; });
  };
  EXPECT_EQ(cityOf(atlas, "苏州市").total(), 0);
  EXPECT_EQ(cityOf(atlas, "南京市").total(), cityOf(builtIn(), "南京市").total() + cityOf(builtIn(), "苏州市").total());
  const AtlasProvince& jiangsu = atlas.provinces()[9];
  ASSERT_EQ(jiangsu.name, "江苏省");
  EXPECT_EQ(atlas.cities()[static_cast<std::size_t>(jiangsu.cities.front())].name, "南京市");
  EXPECT_EQ(atlas.cities()[static_cast<std::size_t>(jiangsu.cities.back())].name, "苏州市");
  EXPECT_EQ(jiangsu.total(), builtIn().provinces()[9].total());
  // The same indexes for the built-in cities.
  EXPECT_EQ(atlas.cities().size(), builtIn().cities().size());
  for (std::size_t c = 0; c < atlas.cities().size(); ++c) EXPECT_EQ(atlas.cities()[c].name, builtIn().cities()[c].name);
}

// A choice moves from one atlas to another by the names of its cities.
TEST(SegmentAtlasPatch, ChoiceFoundAgainByName) {
  const SegmentAtlas atlas = imported("1300000,江苏,苏州工业园区,移动\n");
  const int park = findPlaces(atlas, "苏州工业园区").front().index;
  const int nanjing = findPlaces(atlas, "南京").front().index;
  const AtlasChoice choice{{park, nanjing}, true, AtlasChoice::bit(Carrier::Mobile)};
  EXPECT_EQ(sameChoiceIn(atlas, choice, builtIn()), (AtlasChoice{{nanjing}, true, AtlasChoice::bit(Carrier::Mobile)}));
  const SegmentAtlas again = imported("1300001,江苏,苏州工业园区,联通\n");
  EXPECT_EQ(sameChoiceIn(atlas, choice, again), choice);
}

// --- the atlas written out ----------------------------------------------

std::vector<std::string> csvLines(const std::string& csv) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(csv.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(csv.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(SegmentDataExport, OneRowPerKnownSegmentAscending) {
  const SegmentAtlas atlas = imported("1300000,江苏,\"新区,一\",移动\n1300001,,,\n1400000,,,中国广电\n");
  const std::string csv = segmentDataCsv(atlas);
  ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  const std::vector<std::string> lines = csvLines(csv.substr(3));
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[0], "号段,省份,城市,运营商");
  std::vector<std::string> rows(lines.begin() + 1, lines.end());
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  const auto rowOf = [&](const char* segment) -> std::string {
    const auto found = std::lower_bound(rows.begin(), rows.end(), std::string(segment) + ",");
    return found != rows.end() && found->rfind(segment, 0) == 0 ? *found : "";
  };
  EXPECT_EQ(rowOf("1300000"), "1300000,江苏省,\"新区,一\",中国移动");
  EXPECT_EQ(rowOf("1300001"), "");  // neither place nor carrier
  EXPECT_EQ(rowOf("1400000"), "1400000,,,中国广电");
  EXPECT_EQ(rowOf("1349000"), "1349000,北京市,北京市,");
  EXPECT_EQ(rowOf("1980000"), "1980000,,,中国移动");
  EXPECT_EQ(rowOf("1769540"), "1769540,天津市,天津市,中国联通");
  EXPECT_EQ(rowOf("1540000"), "");
  // 500,600 segments of the built-in data have a place or a carrier; the
  // table took one and gave one.
  EXPECT_EQ(rows.size(), 500600u);
}

// What is written out reads back as the same data, segment by segment.
TEST(SegmentDataExport, ReadsBackAsTheSameData) {
  const SegmentAtlas atlas = imported("1300000,江苏,\"新区,\"\"一\"\"\",移动\n1349000,,,电信\n1400000,北京,,\n");
  const SegmentAtlas again = imported(segmentDataCsv(atlas));
  for (std::int32_t s = SegmentAtlas::kFirstSegment; s <= SegmentAtlas::kLastSegment; ++s) {
    const std::string segment = std::to_string(s);
    ASSERT_EQ(described(again, segment.c_str()), described(atlas, segment.c_str())) << segment;
  }
}

class SegmentDataSave : public TempFolder {};

// Written as every output is: a file that cannot be made leaves the one
// there as it was.
TEST_F(SegmentDataSave, WholeOrNotAtAll) {
  exportSegmentData(builtIn(), path("data.csv"));
  EXPECT_EQ(readFile(path("data.csv")), segmentDataCsv(builtIn()));
  EXPECT_THROW(exportSegmentData(builtIn(), path("no-folder/data.csv")), EngineError);
}

#ifndef _WIN32
// Into a pipe (`--export-atlas /dev/stdout | ...`) the rows come without the
// byte-order mark a spreadsheet needs: a program reads them.
TEST_F(SegmentDataSave, NoMarkIntoAPipe) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    const int in = ::open(fifo.c_str(), O_RDONLY);
    if (in < 0) return;
    char buffer[65536];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(in);
  });
  try {
    exportSegmentData(builtIn(), fifo);
  } catch (...) {
    // Lets the reader's open return before the failure is reported.
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    reader.join();
    throw;
  }
  reader.join();
  EXPECT_EQ("\xEF\xBB\xBF" + got, segmentDataCsv(builtIn()));
}
#endif

}  // namespace
}  // namespace tarvex::test
