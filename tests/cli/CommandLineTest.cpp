// The command line's contract, one row per case: exit status, standard
// output and error, and the files afterwards. --segment lines, the counts
// file, usage mistakes, engine errors with their cause, Chinese file names,
// an output on a device; segments chosen by place and carrier, --exclude,
// --unique, the place counts file and the list of places; the user's own
// segment data (--atlas) and the data written out (--export-atlas). And a
// table of the refused runs that would write a file they read or write two
// files into one, under every name that reaches the file.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CliFixture.h"
#include "engine/split/SplitNames.h"

// The UTF-8 byte-order mark a report file starts with (a macro, to join
// the literals of the rows).
#define kUtf8Mark "\xEF\xBB\xBF"

namespace tarvex::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using After = std::vector<std::pair<std::string, std::optional<std::string>>>;  // nullopt: absent

// One case of the table. The argument list and both stream texts go through expand(), so
// "@out.txt" in them means a path in the test folder. The names in files and after are plain names
// such as "out/notes.txt", without the "@", and file contents are compared as given, without
// expansion.
struct CliRow {
  // Becomes the last part of the GoogleTest name through the lambda at the end of each table, so
  // it may hold letters, digits and underscores and must be unique within its table.
  const char* name;
  Files files;                    // written before the run
  // The arguments after the program name; cli() expands each one by itself. An empty string is
  // passed on as an empty argument, which the rows for an empty --segment and an empty --split-by
  // depend on.
  std::vector<std::string> args;
  // The rows use three values: 0 for a run that did its job, 1 for an engine error such as a file
  // that cannot be opened, and 2 for a usage mistake, which includes an unknown place or carrier.
  int status;
  std::string out;                // exact; ending in "..." it is the start
  std::string err;                // likewise
  // A file that is not listed here is not checked, so a row that must prove a file was left alone
  // or not made has to name it. An empty string is a file that exists with no bytes, which is
  // different from nullopt.
  After after;                    // file contents after the run
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter of a test.
// Without it the whole struct would be dumped as raw bytes in listings and failure messages.
void PrintTo(const CliRow& row, std::ostream* os) { *os << row.name; }

// Four lines that exercise several rules at once: the second has a blank before and a tab after
// its number, which the output drops, and the first and last are equal. Segment 1381503 therefore
// keeps 2 lines, or 1 with --unique, and adding 1391503 makes it 3. Rows append further lines to
// this text, so it has to end with a line end.
const std::string kNumbers = "13815030001\r\n 13915030002\t\r\n13700000000\r\n13815030001\r\n";
// Begins with a line feed because it is appended to a message that has no line end yet. Not every
// exit with status 2 carries it: an unknown or ambiguous place, an unknown carrier, and a split
// file that collides with another option's file end without this hint. Being a std::string, it
// also makes the + after a run of joined literals compile.
const std::string kUsageHint = "\n运行 tarvex-cli --help 查看用法。 / Try 'tarvex-cli --help'.\n";

// One number from each kind of segment the atlas has.
const std::string kPlaceNumbers =
    "13815000001\r\n"   // 江苏省常州市, 中国移动
    "13814000001\r\n"   // 江苏省南京市, 中国移动
    "13000060001\r\n"   // 江苏省南京市, 中国联通
    "18650000001\r\n"   // 福建省厦门市, 中国联通
    "13447100001\r\n"   // no place, 中国移动
    "19200000001\r\n"   // no place, 中国广电
    "14000000001\r\n"   // neither place nor carrier
    "13490000001\r\n"   // 北京市, no carrier
    "12345678901\r\n"   // no segment of the atlas
    "13815000001\r\n";  // 常州 again

// The body below is shared by two tables, Rows and Forms; each row runs as a test of its own, with
// the fixture's test folder. A new case normally needs a new row and no new code.
class CommandLineTable : public CliFixture, public ::testing::WithParamInterface<CliRow> {
 protected:
  // Compares one captured stream with a row's text: the whole text, or just its start when the row
  // ends in three dots. The dots serve rows whose tail differs by system or is long, such as the
  // system's reason after "Cannot open file" or the list of places.
  void expectText(const std::string& actual, const std::string& expected, const char* stream) {
    // Expansion comes before the comparison because the program prints full paths. A name stops at
    // a space or a colon, ASCII or full-width, so in "@missing.txt：文件不存在" just "missing.txt"
    // becomes a path and the sentence after it stays.
    const std::string wanted = expand(expected);
    const std::string ellipsis = "...";
    // The size test has to come first. Many rows expect an empty stream, and for a size of 0 the
    // unsigned subtraction would wrap to a huge position, at which compare() throws
    // std::out_of_range.
    if (wanted.size() >= 3 && wanted.compare(wanted.size() - 3, 3, ellipsis) == 0) {
      const std::string start = wanted.substr(0, wanted.size() - 3);
      // substr() from 0 returns what there is when the actual text is shorter than the start, so a
      // cut-off output fails as unequal instead of throwing. The full text is added to the message
      // because the comparison itself shows no more than the start.
      EXPECT_EQ(actual.substr(0, start.size()), start) << stream << ": " << actual;
    } else {
      // An empty expectation lands here and demands an empty stream, so an unexpected warning on
      // standard error fails a row even when its status is 0.
      EXPECT_EQ(actual, wanted) << stream;
    }
  }
};

// Writes the row's files, runs the program once, then checks the status, the two streams and the
// files. These checks are EXPECTs, so a wrong status still shows the error text and the state of
// the files, which usually tell why.
TEST_P(CommandLineTable, ExitStatusStreamsAndFiles) {
  const CliRow& row = GetParam();
  for (const auto& [name, bytes] : row.files) {
    // Row names may lie in folders, as "out/notes.txt" does, so the parent is made before the file
    // is written. For a plain name the parent is the test folder itself, and create_directories()
    // accepts a folder that already exists.
    std::filesystem::create_directories(pathOf(path(name)).parent_path());
    writeFile(name, bytes);
  }
  // cli() expands the arguments, runs the program in the test folder and turns CR LF in the
  // captured streams into LF. That is why the stream texts of the rows use a bare line feed on
  // every system.
  const ChildOutcome outcome = cli(row.args);
  EXPECT_EQ(outcome.status, row.status);
  expectText(outcome.out, row.out, "standard output");
  expectText(outcome.err, row.err, "standard error");
  for (const auto& [name, content] : row.after) {
    // Adds the file's name to a failure message; without it a row that checks several files would
    // not say which one differs.
    SCOPED_TRACE(name);
    // Tests whether the optional holds a value, not whether the text is empty: a row expecting ""
    // still takes this branch and requires the file to exist, as when an earlier output is
    // replaced by one with nothing kept.
    if (content) {
      // An ASSERT, because there is nothing to compare when the file does not exist; it ends this
      // row's test.
      ASSERT_TRUE(exists(name));
      // File contents do not pass through withLf(), unlike the streams, so the CR LF the program
      // writes is part of what the rows check. Both sides go through visible() alike, so the
      // comparison stays even.
      EXPECT_EQ(visible(readFile(path(name))), visible(*content));
    } else {
      // exists() is true for folders too, so rows also use nullopt to show that a refused or
      // failed run made no output folder.
      EXPECT_FALSE(exists(name));
    }
  }
}

// The segments= figures of the place and carrier rows come from the built-in atlas, so a change of
// its data changes them. They can be cross-checked: Nanjing has 2934 segments, so with 1381500
// added the --exclude row reports 2935. Of its ten numbers, two are of 1381500 and two of Nanjing,
// which leaves kept=6. In the place counts row, 232000 segments of 移动, 10000 of 广电 and three
// single ones give 242003.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineTable,
    ::testing::Values(
        // --- the job --------------------------------------------------------
        CliRow{"SegmentFileAndSegmentLines",
               {{"numbers.txt", kNumbers}, {"segments.txt", "1391503\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@segments.txt",
                "--segment", "1381503"},
               0, "numbers=4 segments=2 kept=3\n", "",
               {{"out.txt", "13815030001\r\n13915030002\r\n13815030001\r\n"}}},
        CliRow{"NoDefaultSegments",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1391503"},
               0, "numbers=4 segments=1 kept=1\n", "", {{"out.txt", "13915030002\r\n"}}},
        CliRow{"SegmentLineIsNotTrimmed",
               {{"numbers.txt", "138 5\r\n1385\r\n 138 \r\n138 \r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "138 "},
               0, "numbers=4 segments=1 kept=1\n", "", {{"out.txt", "138 5\r\n"}}},
        CliRow{"EqualSegmentsCountOnce",
               {{"numbers.txt", kNumbers}, {"segments.txt", "1381503\r\n1381503\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@segments.txt",
                "--segment", "1381503", "--segment", "1381503"},
               0, "numbers=4 segments=1 kept=2\n", "",
               {{"out.txt", "13815030001\r\n13815030001\r\n"}}},
        CliRow{"EmptySegmentLineKeepsEveryLine",
               {{"numbers.txt", "13700000000\r\n\r\n  \t \r\nabc\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", ""},
               0, "numbers=4 segments=1 kept=4\n", "",
               {{"out.txt", "13700000000\r\n\r\n\r\nabc\r\n"}}},
        CliRow{"SegmentThatLooksLikeAnOption",
               {{"numbers.txt", "-1385\r\n1385\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "-138"},
               0, "numbers=2 segments=1 kept=1\n", "", {{"out.txt", "-1385\r\n"}}},
        CliRow{"ExistingOutputIsReplaced",
               {{"numbers.txt", kNumbers}, {"out.txt", "earlier\r\nlonger earlier output\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1371503",
                "--quiet"},
               0, "numbers=4 segments=1 kept=0\n", "", {{"out.txt", ""}}},
        // A copy of the numbers file is another file: replaced like any.
        CliRow{"OutputOverACopyOfTheNumbersFile",
               {{"numbers.txt", kNumbers}, {"copy.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@copy.txt", "--counts", "@counts.txt",
                "--segment", "1381503"},
               0, "numbers=4 segments=1 kept=2\n", "",
               {{"numbers.txt", kNumbers}, {"copy.txt", "13815030001\r\n13815030001\r\n"},
                {"counts.txt", "1381503\t2\r\n"}}},
        CliRow{"EmptyNumbersFile",
               {{"numbers.txt", ""}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1381503"},
               0, "numbers=0 segments=1 kept=0\n", "", {{"out.txt", ""}}},
        // --- the counts file -------------------------------------------------
        CliRow{"CountsPerSegmentInTheSetsOrder",
               {{"numbers.txt", kNumbers + "13915030003\r\nABC15030001\r\nabc15039999\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--counts", "@counts.txt",
                "--segment", "1391503", "--segment", "abc1503", "--segment", "1381503", "--segment",
                "1371503"},
               0, "numbers=7 segments=4 kept=6\n", "",
               {{"counts.txt", "1371503\t0\r\n1381503\t2\r\n1391503\t2\r\nabc1503\t2\r\n"},
                {"out.txt",
                 "13815030001\r\n13915030002\r\n13815030001\r\n13915030003\r\nABC15030001\r\n"
                 "abc15039999\r\n"}}},
        CliRow{"CountsWithAShortFirstSegment",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--counts", "@counts.txt",
                "--segment", "1381503", "--segment", "137"},
               0, "numbers=4 segments=2 kept=1\n", "",
               {{"counts.txt", "137\t1\r\n1381503\t0\r\n"}}},
        CliRow{"CountsReplaceAnEarlierFile",
               {{"numbers.txt", kNumbers}, {"counts.txt", "earlier counts\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--counts", "@counts.txt",
                "--segment", "1391503"},
               0, "numbers=4 segments=1 kept=1\n", "", {{"counts.txt", "1391503\t1\r\n"}}},
        // --- segments by place and carrier -----------------------------------
        CliRow{"PlaceJoinsSegmentFileAndSegmentLines",
               {{"numbers.txt", kPlaceNumbers}, {"segments.txt", "1865000\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "南京", "--segments",
                "@segments.txt", "--segment", "1920000"},
               0, "numbers=10 segments=2936 kept=4\n", "",
               {{"out.txt", "13814000001\r\n13000060001\r\n18650000001\r\n19200000001\r\n"}}},
        CliRow{"PlacesAloneTakeEveryCarrierTheUnknownToo",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "北京", "--place", "常州市"},
               0, "numbers=10 segments=14338 kept=3\n", "",
               {{"out.txt", "13815000001\r\n13490000001\r\n13815000001\r\n"}}},
        CliRow{"CarrierAloneTakesSegmentsOfNoPlaceToo",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--carrier", "移动"},
               0, "numbers=10 segments=232000 kept=4\n", "",
               {{"out.txt", "13815000001\r\n13814000001\r\n13447100001\r\n13815000001\r\n"}}},
        CliRow{"CarriersByShortAndFullName",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--carrier", "广电", "--carrier",
                "中国联通"},
               0, "numbers=10 segments=154000 kept=3\n", "",
               {{"out.txt", "13000060001\r\n18650000001\r\n19200000001\r\n"}}},
        CliRow{"CityWithItsProvinceAndCarrier",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "江苏南京", "--carrier",
                "中国移动"},
               0, "numbers=10 segments=1493 kept=1\n", "", {{"out.txt", "13814000001\r\n"}}},
        CliRow{"ProvinceAndCityWithTwoCarriers",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "江苏省", "--place", "厦门",
                "--carrier", "移动", "--carrier", "联通"},
               0, "numbers=10 segments=15440 kept=5\n", "",
               {{"out.txt",
                 "13815000001\r\n13814000001\r\n13000060001\r\n18650000001\r\n13815000001\r\n"}}},
        CliRow{"ExcludeKeepsTheNumbersNotInTheSet",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--exclude", "--place", "南京", "--segment",
                "1381500"},
               0, "numbers=10 segments=2935 kept=6\n", "",
               {{"out.txt",
                 "18650000001\r\n13447100001\r\n19200000001\r\n14000000001\r\n13490000001\r\n"
                 "12345678901\r\n"}}},
        CliRow{"UniqueWritesEachNumberOnceWhereItFirstCame",
               {{"numbers.txt", "13815000001\r\n 13815000001\t\r\n13814000001\r\n13700000000\r\n"
                                "13814000001\r\n13815000001\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--unique", "--segment", "1381500",
                "--segment", "1381400", "--counts", "@counts.txt"},
               0, "numbers=6 segments=2 kept=2\n", "",
               {{"out.txt", "13815000001\r\n13814000001\r\n"},
                {"counts.txt", "1381400\t1\r\n1381500\t1\r\n"}}},
        CliRow{"ExcludeAndUnique",
               {{"numbers.txt", kPlaceNumbers + "18650000001\r\n13815000001\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--exclude", "--unique", "--carrier",
                "移动"},
               0, "numbers=12 segments=232000 kept=6\n", "",
               {{"out.txt",
                 "13000060001\r\n18650000001\r\n19200000001\r\n14000000001\r\n13490000001\r\n"
                 "12345678901\r\n"}}},
        // --- the place counts file ------------------------------------------
        CliRow{"PlaceCountsLargestFirstUnknownLast",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place-counts", "@places.txt",
                "--carrier", "移动", "--carrier", "广电", "--segment", "1400000", "--segment", "1349000",
                "--segment", "1234567"},
               0, "numbers=10 segments=242003 kept=8\n", "",
               {{"places.txt",
                 kUtf8Mark "江苏省\t常州市\t中国移动\t2\r\n"
                 "未知\t未知\t未知\t2\r\n"
                 "北京市\t北京市\t未知\t1\r\n"
                 "江苏省\t南京市\t中国移动\t1\r\n"
                 "未知\t未知\t中国移动\t1\r\n"
                 "未知\t未知\t中国广电\t1\r\n"}}},
        CliRow{"PlaceCountsOfNothingKept",
               {{"numbers.txt", kPlaceNumbers}, {"places.txt", "earlier\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place-counts", "@places.txt",
                "--segment", "1999998"},
               0, "numbers=10 segments=1 kept=0\n", "", {{"places.txt", kUtf8Mark}}},
        // --- the list of places ---------------------------------------------
        // A city's segments, then those of 中国移动, 中国联通, 中国电信 and
        // 中国广电 (Beijing's 1349xxx have none); 天津 with the 60 of 17695.
        CliRow{"ListPlacesNeedsNoFiles",
               {},
               {"--list-places"},
               0, "北京市\t北京市\t12951\t4717\t5601\t1636\t0\n天津市\t天津市\t4038\t2097\t1446\t495\t0\n...", "",
               {}},
        // Beside the list, an option of a run would be ignored silently.
        CliRow{"ListPlacesTakesNoRun",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1381500", "--list-places"},
               2, "",
               "tarvex-cli: --list-places 不能与 --numbers 一起使用 / --list-places cannot be used with --numbers" +
                   kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"ListPlacesTakesNoPlace",
               {},
               {"--list-places", "--place", "海南"},
               2, "",
               "tarvex-cli: --list-places 不能与 --place 一起使用 / --list-places cannot be used with --place" +
                   kUsageHint,
               {}},
        CliRow{"ListPlacesTakesNoFlag",
               {},
               {"--quiet", "--list-places"},
               2, "",
               "tarvex-cli: --list-places 不能与 --quiet 一起使用 / --list-places cannot be used with --quiet" +
                   kUsageHint,
               {}},
        CliRow{"ListPlacesWritesNoSegmentData",
               {},
               {"--list-places", "--export-atlas", "@atlas.csv"},
               2, "",
               "tarvex-cli: --list-places 不能与 --export-atlas 一起使用 / --list-places cannot be used with "
               "--export-atlas" +
                   kUsageHint,
               {{"atlas.csv", std::nullopt}}},
        // --- the user's segment data -----------------------------------------
        // A row moves its segment to another place and carrier; the
        // segments it does not name keep theirs.
        CliRow{"AtlasGivesTheSegmentsItNames",
               {{"numbers.txt", kPlaceNumbers}, {"atlas.csv", "号段,省份,城市,运营商\r\n1381500,浙江,杭州,联通\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--atlas", "@atlas.csv", "--segment", "1381500",
                "--segment", "1381400", "--place-counts", "@places.txt"},
               0, "numbers=10 segments=2 kept=3\n", "",
               {{"places.txt", kUtf8Mark "浙江省\t杭州市\t中国联通\t2\r\n江苏省\t南京市\t中国移动\t1\r\n"}}},
        CliRow{"LaterAtlasWins",
               {{"numbers.txt", kPlaceNumbers},
                {"first.csv", "1381500,浙江,杭州,联通\r\n1381400,浙江,宁波,联通\r\n"},
                {"second.txt", "1381500\t上海\t上海\t中国电信\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--atlas", "@first.csv", "--atlas",
                "@second.txt", "--segment", "1381500", "--segment", "1381400", "--place-counts", "@places.txt"},
               0, "numbers=10 segments=2 kept=3\n", "",
               {{"places.txt", kUtf8Mark "上海市\t上海市\t中国电信\t2\r\n浙江省\t宁波市\t中国联通\t1\r\n"}}},
        // A city the built-in data does not know is a place of its own.
        CliRow{"AtlasNewCityIsAPlace",
               {{"numbers.txt", kPlaceNumbers}, {"atlas.csv", "1381500,江苏,苏州工业园区,移动\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--atlas", "@atlas.csv", "--place",
                "苏州工业园区"},
               0, "numbers=10 segments=1 kept=2\n", "", {{"out.txt", "13815000001\r\n13815000001\r\n"}}},
        // One row that is wrong refuses the whole table: nothing is read
        // or written after it, earlier files stay as they were.
        CliRow{"AtlasRowThatIsNoSegment",
               {{"numbers.txt", kPlaceNumbers},
                {"atlas.csv", "号段,省份,城市\r\n1381500,浙江,杭州\r\n13800,江苏,南京\r\n"},
                {"out.txt", "earlier\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--atlas", "@atlas.csv", "--segment", "1381500",
                "--export-atlas", "@export.csv"},
               1, "",
               "tarvex-cli: 归属地数据 @atlas.csv 第 3 行：号段“13800”不是 7 位手机号段 / segment data @atlas.csv line 3: "
               "\"13800\" is not a 7-digit mobile segment\n",
               {{"out.txt", "earlier\r\n"}, {"export.csv", std::nullopt}}},
        CliRow{"AtlasUnknownProvince",
               {{"atlas.csv", "1381500,浙江,杭州,联通\r\n\r\n1381400,火星,南京,移动\r\n"}},
               {"--list-places", "--atlas", "@atlas.csv"},
               1, "",
               "tarvex-cli: 归属地数据 @atlas.csv 第 3 行：未知的省份“火星” / segment data @atlas.csv line 3: unknown "
               "province \"火星\"\n",
               {}},
        CliRow{"MissingAtlas",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--atlas", "@missing.csv", "--segment", "1381500"},
               1, "", "tarvex-cli: 打不开文件 @missing.csv：文件不存在（请检查路径和文件名）。 / Cannot open file @missing.csv: ...", {{"out.txt", std::nullopt}}},
        // Places are looked up in the data in use: a city of the table only
        // after the table is read, an unknown one still a usage mistake.
        CliRow{"UnknownPlaceWithAtlas",
               {{"atlas.csv", "1381500,江苏,苏州工业园区,移动\r\n"}},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--atlas", "@atlas.csv", "--place", "苏州工业园"},
               2, "", "tarvex-cli: 不认识的地区“苏州工业园” / unknown place: 苏州工业园\n"
               "  是否要找：江苏省苏州工业园区 / did you mean: 江苏省苏州工业园区\n",
               {{"out.txt", std::nullopt}}},
        // --- the segment data written out --------------------------------
        CliRow{"ExportAtlasAloneNeedsNoRun",
               {{"atlas.csv", "1381500,江苏,苏州工业园区,移动\r\n"}},
               {"--export-atlas", "@export.csv", "--atlas", "@atlas.csv", "--quiet"},
               0, "", "", {}},
        CliRow{"ExportAtlasWithARunNeedsItsFiles",
               {},
               {"--export-atlas", "@export.csv", "--segment", "1381500"},
               2, "", "tarvex-cli: 缺少必需的选项 --numbers / --numbers is required" + kUsageHint, {{"export.csv", std::nullopt}}},
        CliRow{"ExportAtlasFolderMissing",
               {},
               {"--export-atlas", "@nofolder/export.csv"},
               1, "", "tarvex-cli: 无法创建文件 @nofolder/export.csv：文件夹不存在，或该位置不能新建文件（请检查保存路径）。 / "
               "Cannot create file @nofolder/export.csv: ...", {{"nofolder", std::nullopt}}},
        // --- Chinese file names ---------------------------------------------
        CliRow{"ChineseFileNames",
               {{"号码.txt", kNumbers}, {"号段.txt", "1381503\r\n"}},
               {"--numbers", "@号码.txt", "--output", "@结果.txt", "--segments", "@号段.txt",
                "--counts", "@统计.txt"},
               0, "numbers=4 segments=1 kept=2\n", "",
               {{"结果.txt", "13815030001\r\n13815030001\r\n"}, {"统计.txt", "1381503\t2\r\n"}}},
        CliRow{"ChineseFileNameInAnError",
               {},
               {"--numbers", "@不存在的号码.txt", "--output", "@结果.txt", "--segment", "1381503"},
               1, "", "tarvex-cli: 打不开文件 @不存在的号码.txt：文件不存在（请检查路径和文件名）。 / Cannot open file @不存在的号码.txt: ...",
               {{"结果.txt", std::nullopt}}},
        // --- engine errors: the fixed text and the cause, exit 1 -------------
        CliRow{"NoSegmentsAtAll",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt"},
               1, "", "tarvex-cli: 没有号码段可比较（--segments、--segment、--place、--carrier 都没有给出号码段）。 / "
               "List index out of bounds (0): no segments to compare with\n", {{"out.txt", std::nullopt}}},
        CliRow{"EmptySegmentFileLeavesTheOutputAlone",
               {{"numbers.txt", kNumbers}, {"segments.txt", ""}, {"out.txt", "earlier\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@segments.txt",
                "--counts", "@counts.txt"},
               1, "", "tarvex-cli: 没有号码段可比较（--segments、--segment、--place、--carrier 都没有给出号码段）。 / "
               "List index out of bounds (0): no segments to compare with\n",
               {{"out.txt", "earlier\r\n"}, {"counts.txt", std::nullopt}}},
        CliRow{"MissingNumbersFile",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--segment", "1381503"},
               1, "", "tarvex-cli: 打不开文件 @missing.txt：文件不存在（请检查路径和文件名）。 / Cannot open file @missing.txt: ...", {{"out.txt", std::nullopt}}},
        CliRow{"MissingSegmentFile",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@missing.txt"},
               1, "", "tarvex-cli: 打不开文件 @missing.txt：文件不存在（请检查路径和文件名）。 / Cannot open file @missing.txt: ...", {{"out.txt", std::nullopt}}},
        CliRow{"OutputFolderMissing",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@nofolder/out.txt", "--segment", "1381503"},
               1, "", "tarvex-cli: 无法创建文件 @nofolder/out.txt：文件夹不存在，或该位置不能新建文件（请检查保存路径）。 / "
               "Cannot create file @nofolder/out.txt: ...",
               {{"nofolder", std::nullopt}}},
        // --- usage mistakes: a short message, exit 2, nothing done -----------
        CliRow{"NoArguments", {}, {}, 2, "", "tarvex-cli: 缺少必需的选项 --numbers / --numbers is required" + kUsageHint, {}},
        CliRow{"NoOutput",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--segment", "1"},
               2, "", "tarvex-cli: 缺少必需的选项 --output / --output is required" + kUsageHint, {}},
        CliRow{"UnknownOption",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segmnet", "1"},
               2, "", "tarvex-cli: 不认识的选项或多余的参数：--segmnet 1 / The following arguments were not expected: 1 "
               "--segmnet" + kUsageHint,
               {{"out.txt", std::nullopt}}},
        // CLI11's own refusals, in Chinese first as well.
        CliRow{"ExtraArgument",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1", "extra"},
               2, "",
               "tarvex-cli: 不认识的选项或多余的参数：extra / The following argument was not expected: extra" +
                   kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"OptionGivenTwice",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--output", "@other.txt", "--segment", "1"},
               2, "",
               "tarvex-cli: 选项后缺少值，或只能给一次的选项给了多次 / --output: At Most 1 required but received 2" +
                   kUsageHint,
               {{"out.txt", std::nullopt}, {"other.txt", std::nullopt}}},
        CliRow{"OptionWithoutItsValue",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--segment", "1", "--output"},
               2, "", "tarvex-cli: 选项后缺少值，或只能给一次的选项给了多次 / --output...", {}},
        // A place or carrier the atlas does not know: found before any file
        // is read (the numbers file here does not exist).
        CliRow{"UnknownPlace",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--place", "南京", "--place", "江苏省南"},
               2, "", "tarvex-cli: 不认识的地区“江苏省南” / unknown place: 江苏省南\n"
               "  是否要找：江苏省南京市、江苏省南通市 / did you mean: 江苏省南京市, 江苏省南通市\n",
               {{"out.txt", std::nullopt}}},
        CliRow{"UnknownPlaceWithNothingNear",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--place", "Nanjing"},
               2, "", "tarvex-cli: 不认识的地区“Nanjing” / unknown place: Nanjing\n"
               "  tarvex-cli --list-places 列出所有地区 / tarvex-cli --list-places lists the places\n",
               {{"out.txt", std::nullopt}}},
        CliRow{"UnknownCarrier",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--place", "南京", "--carrier", "移"},
               2, "", "tarvex-cli: 不认识的运营商“移” / unknown carrier: 移\n"
               "  是否要找：移动、中国移动 / did you mean: 移动, 中国移动\n",
               {{"out.txt", std::nullopt}}},
        CliRow{"UnknownCarrierWithNothingNear",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--carrier", "mobile"},
               2, "",
               "tarvex-cli: 不认识的运营商“mobile” / unknown carrier: mobile\n"
               "  可用的运营商：移动、联通、电信、广电、中国移动、中国联通、中国电信、中国广电 / carriers: 移动, 联通, 电信, "
               "广电, 中国移动, 中国联通, 中国电信, 中国广电\n",
               {{"out.txt", std::nullopt}}},
        CliRow{"AmbiguousPlaceLeavesTheOutputAlone",
               {{"numbers.txt", kPlaceNumbers}, {"out.txt", "earlier\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "海南", "--place-counts",
                "@places.txt"},
               2, "", "tarvex-cli: 地区“海南”有多种含义（海南省、青海省海南藏族自治州） / ambiguous place: 海南 (海南省, "
               "青海省海南藏族自治州)\n",
               {{"out.txt", "earlier\r\n"}, {"places.txt", std::nullopt}}},
        // Two outputs not made yet are one file by their folder and name.
        CliRow{"CountsIntoTheOutputFileNotYetMade",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--counts", "@./out.txt", "--segment", "1"},
               2, "", "tarvex-cli: --counts 与 --output 是同一个文件 / --counts and --output name the same file" +
                          kUsageHint,
               {{"out.txt", std::nullopt}}},
        // --- the split: one file per place or carrier ---------------------------
        CliRow{"SplitEveryLineByCityAndCarrierInAnyOrder",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "carrier,city"},
               0, "numbers=10 segments=0 files=8 kept=10\n", "",
               {{"out/江苏省-常州市-中国移动.txt", "13815000001\r\n13815000001\r\n"},
                {"out/江苏省-南京市-中国移动.txt", "13814000001\r\n"},
                {"out/江苏省-南京市-中国联通.txt", "13000060001\r\n"},
                {"out/福建省-厦门市-中国联通.txt", "18650000001\r\n"},
                {"out/未知归属地-中国移动.txt", "13447100001\r\n"},
                {"out/未知归属地-中国广电.txt", "19200000001\r\n"},
                {"out/未知归属地-未知运营商.txt", "14000000001\r\n12345678901\r\n"},
                {"out/北京市-北京市-未知运营商.txt", "13490000001\r\n"}}},
        CliRow{"SplitOnlyTheKeptNumbersByProvince",
               {{"numbers.txt", kPlaceNumbers}, {"segments.txt", "1381500\r\n1300006\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segments", "@segments.txt", "--split-by",
                "province"},
               0, "numbers=10 segments=2 files=1 kept=3\n", "",
               {{"out/江苏省.txt", "13815000001\r\n13000060001\r\n13815000001\r\n"},
                {"out/未知归属地.txt", std::nullopt}}},
        CliRow{"SplitUnique",
               {{"numbers.txt", kPlaceNumbers}, {"segments.txt", "1381500\r\n1300006\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segments", "@segments.txt", "--split-by",
                "province", "--unique"},
               0, "numbers=10 segments=2 files=1 kept=2\n", "",
               {{"out/江苏省.txt", "13815000001\r\n13000060001\r\n"}}},
        CliRow{"SplitExclude",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segment", "1381500", "--exclude", "--split-by",
                "carrier"},
               0, "numbers=10 segments=1 files=4 kept=8\n", "",
               {{"out/中国移动.txt", "13814000001\r\n13447100001\r\n"},
                {"out/中国联通.txt", "13000060001\r\n18650000001\r\n"},
                {"out/中国广电.txt", "19200000001\r\n"},
                {"out/未知运营商.txt", "14000000001\r\n13490000001\r\n12345678901\r\n"}}},
        CliRow{"SplitReplacesItsFilesAndLeavesTheOthers",
               {{"numbers.txt", kPlaceNumbers}, {"out/中国移动.txt", "old\r\n"}, {"out/中国联通.txt", "old\r\n"},
                {"out/notes.txt", "mine\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segment", "1381400", "--split-by", "carrier"},
               0, "numbers=10 segments=1 files=1 kept=1\n", "",
               {{"out/中国移动.txt", "13814000001\r\n"},
                {"out/中国联通.txt", "old\r\n"},
                {"out/notes.txt", "mine\r\n"}}},
        CliRow{"SplitWithCountsAndPlaceCountsInItsFolder",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segment", "1381500", "--split-by", "city",
                "--counts", "@out/counts.tsv", "--place-counts", "@out/places.tsv"},
               0, "numbers=10 segments=1 files=1 kept=2\n", "",
               {{"out/江苏省-常州市.txt", "13815000001\r\n13815000001\r\n"},
                {"out/counts.tsv", "1381500\t2\r\n"},
                {"out/places.tsv", kUtf8Mark "江苏省\t常州市\t中国移动\t2\r\n"}}},
        CliRow{"SplitNothingKept",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@new/out", "--segment", "1111111", "--split-by", "city"},
               0, "numbers=10 segments=1 files=0 kept=0\n", "", {{"new/out/未知归属地.txt", std::nullopt}}},
        CliRow{"SplitFolderUnderAFile",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@numbers.txt/out", "--split-by", "city"},
               1, "", "tarvex-cli: 无法创建文件 @numbers.txt/out：...", {}},
        CliRow{"SplitUnknownField",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "city,town"},
               2, "",
               "tarvex-cli: --split-by 不认识字段 town（可用 province、city、carrier） / --split-by: unknown field "
               "town (province, city or carrier)" + kUsageHint,
               {{"out", std::nullopt}}},
        CliRow{"SplitEmptyField",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "city,"},
               2, "", "tarvex-cli: --split-by 有空字段 / --split-by has an empty field" + kUsageHint,
               {{"out", std::nullopt}}},
        CliRow{"SplitNoField",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", ""},
               2, "", "tarvex-cli: --split-by 有空字段 / --split-by has an empty field" + kUsageHint,
               {{"out", std::nullopt}}},
        CliRow{"SplitRepeatedField",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "carrier,city,carrier"},
               2, "", "tarvex-cli: --split-by 重复了字段 carrier / --split-by names carrier twice" + kUsageHint,
               {{"out", std::nullopt}}},
        CliRow{"SplitWithoutOutput",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--split-by", "city"},
               2, "",
               "tarvex-cli: --split-by 需要 --output 指定输出文件夹 / --split-by needs --output naming the output "
               "folder" + kUsageHint,
               {}},
        CliRow{"SplitOutputIsAFile",
               {{"numbers.txt", kPlaceNumbers}, {"out", "mine\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "city"},
               2, "",
               "tarvex-cli: --split-by 的 --output 是已有的文件，不是文件夹 / with --split-by, --output names a "
               "file, not a folder" + kUsageHint,
               {{"out", "mine\r\n"}}},
        CliRow{"SplitCountsIsOneOfItsFiles",
               {{"numbers.txt", kPlaceNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--segment", "1381400", "--split-by", "carrier",
                "--counts", "@out/中国移动.txt"},
               2, "",
               "tarvex-cli: --split-by 要写的 中国移动.txt 与 --counts 是同一个文件 / the split's 中国移动.txt and "
               "--counts name the same file\n",
               {{"out", std::nullopt}}},
        CliRow{"SplitNumbersIsOneOfItsFiles",
               {{"out/未知运营商.txt", kPlaceNumbers}},
               {"--numbers", "@out/未知运营商.txt", "--output", "@out", "--split-by", "carrier"},
               2, "",
               "tarvex-cli: --split-by 要写的 未知运营商.txt 与 --numbers 是同一个文件 / the split's 未知运营商.txt "
               "and --numbers name the same file\n",
               {{"out/未知运营商.txt", kPlaceNumbers}, {"out/中国移动.txt", std::nullopt}}},
        // --- help and version ------------------------------------------------
        CliRow{"Help", {}, {"--help"}, 0, "用法 / Usage:\n  tarvex-cli --numbers FILE --output FILE...", "", {}},
        CliRow{"HelpWinsOverMistakes", {}, {"--segment", "1", "--help"}, 0, "用法 / Usage:...", "", {}},
        CliRow{"Version", {}, {"--version"}, 0,
               "tarvex-cli 2.0\nsegment data: libphonenumber 8.12.57 with corrections\n", "", {}}),
    [](const ::testing::TestParamInfo<CliRow>& paramInfo) { return std::string(paramInfo.param.name); });

// --- number forms: --national, --column, --delimiter, --normalize ------------

const std::string kContacts = "+86 138 1500 0001\r\n0086-13814000001\r\n(+86)130-0006-0001\r\n+1 650 253 0000\r\n";
// Records that a plain split at commas would read wrongly: the first name holds a comma inside
// quotes, so counting commas alone would make its second field the rest of the name, and the last
// name holds doubled quotes. The header counts as a line read but not as a number kept: numbers=4
// with two matching records gives kept=2, although three lines are written.
const std::string kRecords = "姓名,手机,城市\r\n\"王,五\",13815000001,常州\r\n李四,13814000001,南京\r\n\"赵\"\"六\",13000060001,南京\r\n";

// The two --unique rows differ in what is compared. With --normalize, "+86 138 1500 0001",
// "13815000001" and "0086 138 1500 0001" are written alike and leave one line, and the foreign
// number, kept as it stands, makes kept=2. Without it the lines are compared as written, so two
// spellings of one number both stay. The hint rows end with status 0: a run that keeps nothing has
// still done its job, and the hint goes to standard error beside the normal summary.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineTable,
    ::testing::Values(
        CliRow{"NationalKeepsContactsAsWritten",
               {{"numbers.txt", kContacts}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--national", "--segment", "1381500", "--segment",
                "1381400"},
               0, "numbers=4 segments=2 kept=2\n", "",
               {{"out.txt", "+86 138 1500 0001\r\n0086-13814000001\r\n"}}},
        CliRow{"NationalNormalizedUniqueOnTheNumber",
               {{"numbers.txt", "+86 138 1500 0001\r\n13815000001\r\n0086 138 1500 0001\r\n+1 650 253 0000\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--national", "--normalize", "--unique",
                "--exclude", "--segment", "1381400"},
               0, "numbers=4 segments=1 kept=2\n", "", {{"out.txt", "13815000001\r\n+1 650 253 0000\r\n"}}},
        CliRow{"NationalUniqueOnWhatIsWritten",
               {{"numbers.txt", "+86 138 1500 0001\r\n13815000001\r\n+86 138 1500 0001\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--national", "--unique", "--segment", "1381500"},
               0, "numbers=3 segments=1 kept=2\n", "", {{"out.txt", "+86 138 1500 0001\r\n13815000001\r\n"}}},
        CliRow{"NationalCountsByTheNumber",
               {{"numbers.txt", kContacts + "0086 138 1500 0002\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--national", "--segment", "1381500", "--segment",
                "1381400", "--counts", "@counts.txt", "--place-counts", "@places.txt"},
               0, "numbers=5 segments=2 kept=3\n", "",
               {{"counts.txt", "1381400\t1\r\n1381500\t2\r\n"},
                {"places.txt", kUtf8Mark "江苏省\t常州市\t中国移动\t2\r\n江苏省\t南京市\t中国移动\t1\r\n"}}},
        CliRow{"NationalSplitByTheNumbersPlace",
               {{"numbers.txt", kContacts}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--national", "--split-by", "city"},
               0, "numbers=4 segments=0 files=3 kept=4\n", "",
               {{"out/江苏省-常州市.txt", "+86 138 1500 0001\r\n"},
                {"out/江苏省-南京市.txt", "0086-13814000001\r\n(+86)130-0006-0001\r\n"},
                {"out/未知归属地.txt", "+1 650 253 0000\r\n"}}},
        CliRow{"ColumnWritesTheHeaderAndWholeRecords",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "2", "--segment", "1381500",
                "--segment", "1300006", "--counts", "@counts.txt"},
               0, "numbers=4 segments=2 kept=2\n", "",
               {{"out.txt", "姓名,手机,城市\r\n\"王,五\",13815000001,常州\r\n\"赵\"\"六\",13000060001,南京\r\n"},
                {"counts.txt", "1300006\t1\r\n1381500\t1\r\n"}}},
        CliRow{"ColumnNormalized",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "2", "--normalize", "--segment",
                "1381500"},
               0, "numbers=4 segments=1 kept=1\n", "", {{"out.txt", "手机\r\n13815000001\r\n"}}},
        CliRow{"ColumnSplitHeaderStartsEachFile",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out", "--column", "2", "--split-by", "city", "--unique"},
               0, "numbers=4 segments=0 files=2 kept=3\n", "",
               {{"out/江苏省-常州市.txt", "姓名,手机,城市\r\n\"王,五\",13815000001,常州\r\n"},
                {"out/江苏省-南京市.txt",
                 "姓名,手机,城市\r\n李四,13814000001,南京\r\n\"赵\"\"六\",13000060001,南京\r\n"}}},
        CliRow{"ColumnGivenDelimiterAndNational",
               {{"numbers.txt", "王五\t+86 138 1500 0001\r\n李四\t13814000001\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "2", "--delimiter", "\\t",
                "--national", "--segment", "1381500"},
               0, "numbers=2 segments=1 kept=1\n", "", {{"out.txt", "王五\t+86 138 1500 0001\r\n"}}},
        CliRow{"ColumnShortRecordsExcluded",
               {{"numbers.txt", "a;13815000001\r\nb\r\nc;13814000001\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "2", "--delimiter", ";", "--exclude",
                "--segment", "1381500"},
               0, "numbers=3 segments=1 kept=2\n", "", {{"out.txt", "b\r\nc;13814000001\r\n"}}},
        // A run that keeps nothing from lines of another form names the option.
        CliRow{"HintNational",
               {{"numbers.txt", kContacts}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1381500"},
               0, "numbers=4 segments=1 kept=0\n",
               "tarvex-cli: 没有保留任何号码，多数行加 --national 可读出号码 / nothing was kept; most lines yield a "
               "number with --national\n",
               {{"out.txt", ""}}},
        CliRow{"HintColumn",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1381500"},
               0, "numbers=4 segments=1 kept=0\n",
               "tarvex-cli: 没有保留任何号码，多数行加 --column 2 可读出号码 / nothing was kept; most lines yield a "
               "number with --column 2\n",
               {{"out.txt", ""}}},
        CliRow{"NoHintForNumbersOfOtherSegments",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1361503"},
               0, "numbers=4 segments=1 kept=0\n", "", {{"out.txt", ""}}},
        // Usage mistakes: nothing read or written.
        CliRow{"ColumnZero",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "0", "--segment", "1381500"},
               2, "", "tarvex-cli: --column 需要从 1 起的列号，不是“0” / --column needs a field number from 1, not \"0\"" +
                          kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"ColumnNotANumber",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "二", "--segment", "1381500"},
               2, "", "tarvex-cli: --column 需要从 1 起的列号，不是“二” / --column needs a field number from 1, not \"二\"" +
                          kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"DelimiterOfTwoCharacters",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--column", "2", "--delimiter", ",,", "--segment",
                "1381500"},
               2, "",
               "tarvex-cli: --delimiter 需要一个半角字符（制表符写 \\t 或 tab），不是“,,” / --delimiter needs one ASCII "
               "character (\\t or tab for a tab), not \",,\"" + kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"DelimiterWithoutColumn",
               {{"numbers.txt", kRecords}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--delimiter", ",", "--segment", "1381500"},
               2, "", "tarvex-cli: --delimiter 只能与 --column 一起使用 / --delimiter needs --column" + kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"NormalizeAlone",
               {{"numbers.txt", kContacts}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--normalize", "--segment", "1381500"},
               2, "",
               "tarvex-cli: --normalize 只能与 --national 或 --column 一起使用 / --normalize needs --national or "
               "--column" + kUsageHint,
               {{"out.txt", std::nullopt}}}),
    [](const ::testing::TestParamInfo<CliRow>& paramInfo) { return std::string(paramInfo.param.name); });

// --- a file written is never a file read, nor are two written one --------

// A written option whose path reaches the file of another option, read or
// written, in every way a path can: the run is refused as a usage mistake
// naming both, before any file is read or written.
struct SameFileCase {
  // The option that is given a path reaching the other option's file. Both fields must be spelled
  // exactly as in the options list of the test, which looks them up there and uses the position
  // found as an index.
  const char* written;
  // The option whose own file exists before the run and which gets the plain path to it. Swapping
  // the two fields is a different case, since a different file then exists beforehand.
  const char* other;
};

// Makes a failing parameter read as "--counts onto --output"; GoogleTest would otherwise print the
// addresses held in the two pointers.
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.written << " onto " << c.other; }

// One test for each pair of options. contents() takes a picture of the test folder that can be
// compared as a whole, so a refusal that still created, emptied or replaced something is noticed
// whichever file it touched.
class RefusedSameFile : public CliFixture, public ::testing::WithParamInterface<SameFileCase> {
 protected:
  // Every entry of the test folder but the child's captured streams: a
  // file's bytes, a symbolic link's target, or a folder.
  std::map<std::string, std::string> contents() const {
    // Keyed by path relative to the test folder. Two maps are equal only if both the names and the
    // descriptions agree, so one comparison covers new, vanished and changed entries.
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      // lexically_relative() works on the text of the path alone. A function that resolved links
      // would give link.txt the name of its target, and the two entries would fall together.
      const std::string name = utf8Of(entry.path().lexically_relative(folder_));
      // These two files take the output of each child run, so they differ from the picture taken
      // before the first run although the program under test did nothing wrong.
      if (name == "child-stdout" || name == "child-stderr") continue;
      // Asked before the other kinds because is_directory() and reading the file both follow a
      // link. Tested later, a link that had been replaced by a regular file with the same bytes
      // would look unchanged.
      if (entry.is_symlink()) {
        // The target is stored as the link spells it, so a link redirected to another file is
        // noticed even if the contents are equal.
        all[name] = "link to " + utf8Of(std::filesystem::read_symlink(entry.path()));
      } else if (entry.is_directory()) {
        // A folder is recorded by its presence alone; what it holds appears as entries of its own,
        // since the iterator descends into it.
        all[name] = "folder";
      } else {
        // A regular file is recorded by its content, so a rewrite with identical bytes does not
        // count as a change.
        all[name] = visible(readFile(utf8Of(entry.path())));
      }
    }
    return all;
  }
};

// Builds the exact refusal the program should print, makes the other option's file with a hard and
// a symbolic link to it, and then gives the written option five different paths to that one file.
// Each run must end with status 2, the same message, and a folder identical to the one before.
TEST_P(RefusedSameFile, NamesBothAndLeavesEveryFileAsItWas) {
  // A reference is enough: GoogleTest keeps the parameter alive for the whole test.
  const SameFileCase& c = GetParam();
  // The options in the order the message names them by, and each one's
  // own file.
  const std::vector<std::pair<std::string, std::string>> options = {{"--atlas", "atlas.csv"},
                                                                    {"--numbers", "numbers.txt"},
                                                                    {"--segments", "segments.txt"},
                                                                    {"--output", "out.txt"},
                                                                    {"--counts", "counts.txt"},
                                                                    {"--place-counts", "places.txt"},
                                                                    {"--export-atlas", "export.csv"}};
  // The position of an option in the list. It carries two meanings below: the order in which the
  // message names options, and, compared with --output, whether an option's file is read or
  // written. Inserting an option in the wrong place would therefore break both. A name that is not
  // in the list gives the list's size, which is no valid index.
  const auto rank = [&](const std::string& name) {
    return std::find_if(options.begin(), options.end(), [&](const auto& o) { return o.first == name; }) -
           options.begin();
  };
  // The entries before --output, which are --atlas, --numbers and --segments, are files the
  // program reads; those from --output on are files it writes.
  const bool otherIsRead = rank(c.other) < rank("--output");
  // The message names first the option that stands later in the list. For --output onto --counts
  // the ranks are 3 and 4, so --counts becomes the later one and the text is the same as for
  // --counts onto --output. An option that reads ranks below each one that writes, so there the
  // written option comes first.
  const std::string later = otherIsRead || rank(c.written) > rank(c.other) ? c.written : c.other;
  const std::string earlier = later == c.written ? c.other : c.written;
  // Compared as the complete standard error, with the Chinese half, the English half and the usage
  // hint, so an additional line from a later stage of the program would fail the test.
  const std::string refusal = "tarvex-cli: " + later + " 与 " + earlier + " 是同一个文件 / " + later + " and " + earlier +
                              " name the same file" + kUsageHint;

  // The other option's file exists (an earlier output too), with links to
  // it; the written option's own file does not.
  writeFile("numbers.txt", kNumbers);
  // With a segment for the run and a numbers file present, nothing but the clash of names is left
  // to object to.
  writeFile("segments.txt", "1381503\r\n");
  // The other option's own file from the list. The written option's own file name is not used in
  // the run; its path is replaced by one of the five that reach the target.
  const std::string target = options[rank(c.other)].second;
  // The numbers and segment files exist by now and keep their content. For the remaining options
  // this makes an earlier file, because a hard link needs an existing file to point to.
  if (!exists(target)) writeFile(target, "earlier\r\n");
  // Has to exist for the path that goes into a folder and back: POSIX systems look up each part of
  // a path in turn, so "sub/.." fails when there is no sub.
  std::filesystem::create_directory(pathOf(path("sub")));
  // A second name for the same file, with nothing in its spelling to show it. Comparing normalised
  // paths cannot find this one; the file's identity in the file system has to be compared.
  std::filesystem::create_hard_link(pathOf(path(target)), pathOf(path("hard.txt")));
  bool symbolicLinks = true;
  try {
    // The link holds the bare name, and a relative target is resolved from the folder the link is
    // in, here the test folder.
    std::filesystem::create_symlink(pathOf(target), pathOf(path("link.txt")));
  } catch (const std::filesystem::filesystem_error&) {
    // The other four paths are still worth testing on such a system, so this is remembered instead
    // of skipping the test.
    symbolicLinks = false;  // not on every Windows (nor under every Wine)
  }
  const auto before = contents();

  // The first three differ in spelling only and could be matched by tidying the text; the two
  // links need the file system. They are written with "@", so cli() puts the test folder in front:
  // "@sub/../out.txt" reaches out.txt by way of sub.
  const std::pair<const char*, std::string> reaches[] = {{"the same path", "@" + target},
                                                         {"a dot segment", "@./" + target},
                                                         {"a folder and back", "@sub/../" + target},
                                                         {"a hard link", "@hard.txt"},
                                                         {"a symbolic link", "@link.txt"}};
  // All five runs share one folder without any reset, which works because a correct refusal leaves
  // it as it was. If one run does change something, the runs after it can fail as well, so the
  // first failure is the one to look at.
  for (const auto& [how, reach] : reaches) {
    SCOPED_TRACE(std::string(c.written) + " through " + how);
    if (reach == "@link.txt" && !symbolicLinks) {
      // A note on standard output instead of GTEST_SKIP, which would return from the test and
      // report all of it as skipped.
      std::cout << "no symbolic links here: " << how << " is not tried\n";
      continue;
    }
    std::vector<std::string> args;
    // Going through the list fixes the order of the arguments. For --counts onto --output this
    // gives --numbers, --segments and --output with their own files, then --counts with the path
    // under test.
    for (const auto& [name, file] : options) {
      // Comes before the branch below so that, when the written option is --output itself, it is
      // given once, with the path under test; given twice it would be refused for another reason.
      if (name == c.written) {
        args.insert(args.end(), {name, reach});
      } else if (name == c.other || name == "--numbers" || name == "--output" || name == "--segments") {
        // Besides the other option, the three that make a complete run are given, so that the
        // refusal cannot be about a required option. The rest of the list stays out.
        args.insert(args.end(), {name, "@" + file});
      }
    }
    const ChildOutcome outcome = cli(args);
    // Status 2 marks a usage mistake. A status of 1 would mean that the run had got as far as an
    // engine error.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, refusal);
    // Compared after each of the five paths, this also shows that the links are still links and
    // that an output which did not exist has not appeared.
    EXPECT_EQ(contents(), before);
  }
}

// Several pairs of outputs stand here in both directions. The message is the same, but a different
// file exists beforehand: --counts onto --output meets an earlier out.txt, and --output onto
// --counts an earlier counts.txt. A new option that writes a file needs an entry in the options
// list of the test as well as its rows here.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedSameFile,
                         ::testing::Values(SameFileCase{"--output", "--numbers"},
                                           SameFileCase{"--output", "--segments"},
                                           SameFileCase{"--counts", "--numbers"},
                                           SameFileCase{"--counts", "--segments"},
                                           SameFileCase{"--place-counts", "--numbers"},
                                           SameFileCase{"--place-counts", "--segments"},
                                           SameFileCase{"--counts", "--output"},
                                           SameFileCase{"--output", "--counts"},
                                           SameFileCase{"--place-counts", "--output"},
                                           SameFileCase{"--output", "--place-counts"},
                                           SameFileCase{"--place-counts", "--counts"},
                                           SameFileCase{"--counts", "--place-counts"},
                                           SameFileCase{"--output", "--atlas"},
                                           SameFileCase{"--export-atlas", "--atlas"},
                                           SameFileCase{"--export-atlas", "--numbers"},
                                           SameFileCase{"--export-atlas", "--output"},
                                           SameFileCase{"--output", "--export-atlas"},
                                           SameFileCase{"--place-counts", "--export-atlas"}),
                         [](const ::testing::TestParamInfo<SameFileCase>& paramInfo) {
                           // --place-counts: PlaceCounts
                           const auto camel = [](const char* option) {
                             // Needed because a GoogleTest parameter name may not contain dashes.
                             std::string name;
                             // Walks a zero-terminated literal and drops the dashes; each letter's
                             // case depends on the character before it.
                             for (const char* p = option; *p != '\0'; ++p) {
                               // The test p > option keeps p[-1] from reading in front of the
                               // text. The shift to a capital presumes a lower-case ASCII letter
                               // after each dash. In "--place-counts" the p and the c follow a
                               // dash and the others are copied, which gives PlaceCounts.
                               if (*p != '-') name += p > option && p[-1] == '-' ? static_cast<char>(*p - 'a' + 'A') : *p;
                             }
                             return name;
                           };
                           // For example CountsOntoOutput. The direction is part of the name, so a
                           // pair listed both ways still yields two different names.
                           return camel(paramInfo.param.written) + "Onto" + camel(paramInfo.param.other);
                         });

// An output that is a device is written straight to it; the counts are
// taken as the numbers are written, so they come out the same.
class OutputDevice : public CliFixture {};

// Three runs over the same numbers: to the device without counts, to the device with place counts,
// and to a regular file with place counts. The third one supplies the expected counts.
TEST_F(OutputDevice, WrittenStraightToWithTheSameCounts) {
#ifdef _WIN32
  // Returns from the test and reports it as skipped, since /dev/null is a name of POSIX systems.
  GTEST_SKIP() << "POSIX device files";
#else
  writeFile("numbers.txt", kNumbers);
  // /dev/null is no name in the test folder, so it is given without "@" and reaches the program
  // unchanged.
  const ChildOutcome plain = cli({"--numbers", "@numbers.txt", "--output", "/dev/null", "--segment", "1381503"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  // Lines one and four are of segment 1381503, so two are kept. The summary must report them
  // although the device holds nothing afterwards.
  EXPECT_EQ(plain.out, "numbers=4 segments=1 kept=2\n");

  // Nothing can be read back from /dev/null, so counts taken from the finished output would come
  // out empty here.
  const ChildOutcome counted = cli({"--numbers", "@numbers.txt", "--output", "/dev/null", "--segment", "1381503",
                                    "--place-counts", "@places.txt"});
  EXPECT_EQ(counted.status, 0) << counted.err;
  const ChildOutcome toFile = cli({"--numbers", "@numbers.txt", "--output", "@out.txt", "--segment", "1381503",
                                   "--place-counts", "@places-of-file.txt"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  // Comparing with the run into a regular file avoids repeating the places in this test and still
  // covers each byte of the counts file.
  EXPECT_EQ(readFile(path("places.txt")), readFile(path("places-of-file.txt")));
  // Two empty files would satisfy the comparison above; this rules that out.
  EXPECT_NE(readFile(path("places.txt")), "");
#endif
}

// Splits text into lines and each line into its fields. A line end at the very end of the text
// adds no empty row, and a last line without one still counts. A line without tabs becomes a row
// of one field, which the tests use to read plain number lists and CSV rows.
std::vector<std::vector<std::string>> tabSeparated(const std::string& text, const std::string& lineEnd) {
  std::vector<std::vector<std::string>> rows;
  // The start moves past each line and its end. With the text "a\n" it goes from 0 to 2, which is
  // the size, and the loop stops after one row.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(lineEnd, start);
    // The last line may lack its end. The replacement also keeps the advance below from adding to
    // npos, which would wrap round and start again near the beginning.
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    std::istringstream line(text.substr(start, end - start));
    // getline() drops an empty field after a final tab: "a\t\tb" gives three fields, but "a\t"
    // gives one. Tests that count fields therefore also fail when the last column is empty.
    for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
    rows.push_back(fields);
    start = end + lineEnd.size();
  }
  return rows;
}

class PlaceFiles : public CliFixture {};

// Every city once, its province's cities together, the provinces in the
// order of their codes and each province's cities largest first.
TEST_F(PlaceFiles, ListHasEveryCityOnceByProvinceLargestFirst) {
  const ChildOutcome outcome = cli({"--list-places"});
  // An ASSERT with the error text as its message: nothing below makes sense without a list, and
  // the program's own words tell why there is none.
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const auto rows = tabSeparated(outcome.out, "\n");
  // The number of cities in the built-in data, to be changed along with it. As an ASSERT it also
  // makes sure that the first row below exists.
  ASSERT_EQ(rows.size(), 340u);
  EXPECT_EQ(rows.front()[0], "北京市");
  // The line feed in front and the tab behind pin whole fields of one line: 2934 segments in the
  // city, of which 1493 are 中国移动's. The same two figures stand behind the segments= counts of the
  // Nanjing rows in the table above.
  EXPECT_NE(outcome.out.find("\n江苏省\t南京市\t2934\t1493\t"), std::string::npos);
  // Receives a province each time the name changes from one line to the next, so it ends up
  // holding them in the order of the list.
  std::vector<std::string> provinces;
  // The pair is the key, so what must not repeat is a city within its province rather than a city
  // name alone.
  std::set<std::pair<std::string, std::string>> cities;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    // Province, city, total, then the counts of 中国移动, 中国联通, 中国电信 and 中国广电. It must be an ASSERT
    // because the lines below index up to the seventh field.
    ASSERT_EQ(rows[i].size(), 7u);
    const std::string& province = rows[i][0];
    // insert() reports false when the pair was there already, so one call both records the city
    // and checks it.
    EXPECT_TRUE(cities.insert({province, rows[i][1]}).second) << "repeated";
    EXPECT_GT(std::stoi(rows[i][2]), 0);
    // The carriers' segments and those of none make up the city's.
    int ofCarriers = 0;
    for (std::size_t c = 3; c < 7; ++c) ofCarriers += std::stoi(rows[i][c]);
    // Not an equality, because a segment can have a place and no carrier. Beijing's carriers add
    // up to 4717 + 5601 + 1636 + 0 = 11954 of its 12951 segments, which leaves 997 of none;
    // Tianjin's 2097 + 1446 + 495 make up its 4038 exactly.
    EXPECT_LE(ofCarriers, std::stoi(rows[i][2]));
    if (provinces.empty() || provinces.back() != province) {
      // A new name that is already recorded means that the province's cities are split into two
      // blocks. Asking before the name is added is what makes the expected count 0.
      EXPECT_EQ(std::count(provinces.begin(), provinces.end(), province), 0) << province << " comes back";
      provinces.push_back(province);
    } else {
      // Reached only for a line of the same province as the one before, so there is a previous
      // line, and cities of different provinces are not compared. Equal totals are allowed in
      // either order.
      EXPECT_GE(std::stoi(rows[i - 1][2]), std::stoi(rows[i][2])) << "smaller city first";
    }
  }
  // A province that came back would be recorded a second time and raise this number as well.
  EXPECT_EQ(provinces.size(), 31u);
  // A sample of the order by code: the tenth province of the list.
  EXPECT_EQ(provinces[9], "江苏省");
}

// The segment data written out is the data in use: the built-in data with
// the corrections and the --atlas tables, which the list of places shows
// too; read back with --atlas, it gives the same file again.
TEST_F(PlaceFiles, ExportedDataIsTheDataInUse) {
  // GB18030: 1381500,江苏,苏州工业园区,移动
  writeFile("atlas.csv",
            "1381500,\xBD\xAD\xCB\xD5,\xCB\xD5\xD6\xDD\xB9\xA4\xD2\xB5\xD4\xB0\xC7\xF8,\xD2\xC6\xB6\xAF\r\n");
  // The GB18030 table names one segment in short forms. The export therefore shows whether the
  // encoding was recognised, the names were completed and the table was laid over the built-in
  // data.
  const ChildOutcome exported = cli({"--export-atlas", "@export.csv", "--atlas", "@atlas.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // With no numbers to run over there is no summary line, so standard output stays empty.
  EXPECT_EQ(exported.out, "");
  const std::string csv = readFile(path("export.csv"));
  // The file starts with the UTF-8 mark, which is cut off below; left in place, it would be part
  // of the first field and the header would not compare equal.
  ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
  const auto rows = tabSeparated(csv.substr(3), "\r\n");
  // The header and 500600 segments. The table adds none, since 1381500 is a segment the built-in
  // data already has and its row merely takes another place.
  ASSERT_EQ(rows.size(), 500601u);
  // The columns are separated by commas and there are no tabs, so tabSeparated() leaves each row
  // whole as a single field.
  EXPECT_EQ(rows[0], std::vector<std::string>{"号段,省份,城市,运营商"});
  // Requires a line end on both sides, so a row matches as a whole. Without the one behind, a row
  // that ends in an empty carrier would also match a row that has one.
  const auto has = [&](const std::string& row) { return csv.find("\r\n" + row + "\r\n") != std::string::npos; };
  // The table said 江苏 and 移动; the export writes the full names, so a short and a full spelling end
  // up as the same place and carrier.
  EXPECT_TRUE(has("1381500,江苏省,苏州工业园区,中国移动"));
  // The neighbouring segment, which the table does not name, keeps its built-in place.
  EXPECT_TRUE(has("1381501,江苏省,常州市,中国移动"));
  // A segment with a carrier and no place leaves two fields empty instead of writing 未知, the word
  // the place counts file uses.
  EXPECT_TRUE(has("1980000,,,中国移动"));
  EXPECT_TRUE(has("1769540,天津市,天津市,中国联通"));
  // The opposite case, a place without a carrier: the row ends with a comma, so that each row has
  // its four columns.
  EXPECT_TRUE(has("1349000,北京市,北京市,"));
  // Rules out exactly this row; the segment with another carrier or a place would not be noticed
  // here.
  EXPECT_FALSE(has("1540000,,,中国移动"));
  // Starts behind the header. Each row begins with seven digits, so ordering the rows as text
  // orders them by segment.
  EXPECT_TRUE(std::is_sorted(rows.begin() + 1, rows.end()));

  // The export is read back as a user's table. Its rows with empty fields have to be accepted and
  // must mean no place or no carrier again, otherwise the second file would differ from the first.
  const ChildOutcome again = cli({"--export-atlas", "@again.csv", "--atlas", "@export.csv"});
  ASSERT_EQ(again.status, 0) << again.err;
  // EXPECT_TRUE on the comparison rather than EXPECT_EQ, which on failure would print two texts of
  // half a million rows each.
  EXPECT_TRUE(readFile(path("again.csv")) == csv);

  const ChildOutcome list = cli({"--list-places", "--atlas", "@atlas.csv"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The new city owns one segment, of 中国移动, so its total and its first carrier count are 1 and the
  // others 0. The list thus reflects the table in the same way as the export does.
  EXPECT_NE(list.out.find("\n江苏省\t苏州工业园区\t1\t1\t0\t0\t0\n"), std::string::npos);
}

// Over a larger run of numbers with repeats: each line of the place counts
// is a place and carrier that was asked for, the counts go largest first,
// and they add up to the kept= of the summary and the output's lines.
TEST_F(PlaceFiles, PlaceCountsAddUpToTheNumbersWritten) {
  // The seed is fixed and the standard defines the sequence of mt19937, so a failure can be
  // repeated with the same numbers.
  std::mt19937 random(11);
  // Some Jiangsu China Mobile segments (常州, 南京, 无锡, 盐城) among random
  // ones from the whole range.
  const char* jiangsuMobile[] = {"1381500", "1381400", "1340000", "1385100"};
  std::string numbers;
  // About half of the 20,000 lines use the four prefixes with 300 possible endings. That is 1200
  // distinct numbers for some 10,000 lines, so --unique has many repeats to remove.
  for (int i = 0; i < 20'000; ++i) {
    // The other half draws from 1300000 to 1999999, so most of what it adds is not of 江苏 and 移动
    // and has to be dropped, which checks the filter as well as the counting.
    const std::string prefix = random() % 2 == 0 ? jiangsuMobile[random() % 4]
                                                 : std::to_string(1300000 + random() % 700000);
    // The endings run from 1000 to 1299, so they have four digits without padding and each number
    // has eleven.
    numbers += prefix + std::to_string(1000 + random() % 300) + "\r\n";
  }
  writeFile("numbers.txt", numbers);
  const ChildOutcome outcome = cli({"--numbers", "@numbers.txt", "--output", "@out.txt", "--place", "江苏",
                                    "--carrier", "移动", "--unique", "--place-counts", "@places.txt", "--quiet"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::smatch kept;
  // The match keeps iterators into outcome.out, which therefore has to live until kept is read
  // near the end. The number of segments is fixed by the atlas; the number kept is left open and
  // checked against the two files instead.
  ASSERT_TRUE(std::regex_search(outcome.out, kept, std::regex("segments=10372 kept=([0-9]+)\n$"))) << outcome.out;

  // The output has no tabs, so each row is a single number.
  const auto written = tabSeparated(readFile(path("out.txt")), "\r\n");
  std::set<std::vector<std::string>> distinct(written.begin(), written.end());
  // A set drops repeats, so equal sizes mean that --unique let no number through twice.
  EXPECT_EQ(distinct.size(), written.size()) << "a number written twice";

  const std::string places = readFile(path("places.txt"));
  // The mark has to be there before three bytes are cut off below; otherwise the first province
  // would lose its first character.
  ASSERT_EQ(places.substr(0, 3), kUtf8Mark);
  const auto rows = tabSeparated(places.substr(3), "\r\n");
  // The four prefixes belong to four cities, and each is drawn about 2500 times. With a single
  // carrier asked for, a city has one line, so at least four lines must appear.
  ASSERT_GE(rows.size(), 4u);
  long long sum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    // Province, city, carrier and count. An ASSERT, because the fourth field is read below.
    ASSERT_EQ(rows[i].size(), 4u);
    // Place and carrier were both restricted, so neither another province nor the lines for
    // unknown ones may turn up.
    EXPECT_EQ(rows[i][0], "江苏省");
    EXPECT_EQ(rows[i][2], "中国移动");
    if (i > 0) {
      // The first line has none before it. Cities with equal counts pass in either order.
      EXPECT_GE(std::stoll(rows[i - 1][3]), std::stoll(rows[i][3]));
    }
    sum += std::stoll(rows[i][3]);
  }
  // Ties the three results together: the counts file, the summary and, in the next line, the
  // output. Counting before repeats are removed would make the sum larger than both.
  EXPECT_EQ(sum, std::stoll(kept[1]));
  // The size is unsigned and the sum signed; the cast keeps the comparison between like types.
  EXPECT_EQ(sum, static_cast<long long>(written.size()));
}

// --- the split's files as a group -------------------------------------------

class SplitFiles : public CliFixture {
 protected:
  // Every entry of the folder, hidden ones too: name and content, or
  // "<folder>".
  std::map<std::string, std::string> listing(const std::string& name) const {
    // Looks at one level only and throws if the folder does not exist. Hidden entries are
    // included, so a temporary file that a split left behind shows up as a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pathOf(path(name)))) {
      // A folder gets a fixed marker because it cannot be read as a file; what it contains is not
      // compared.
      files[utf8Of(entry.path().filename())] = entry.is_directory() ? "<folder>" : readFile(utf8Of(entry.path()));
    }
    return files;
  }
};

// A failure part way (here a name that is a folder, met after the first
// files were begun) leaves every earlier file and nothing of its own.
TEST_F(SplitFiles, FailurePartWayLeavesTheFolderAsItWas) {
  // The order of these numbers matters: the first lines belong to 中国移动 and 中国联通, and the one of
  // 中国广电 comes sixth, so the split meets the obstacle after it has had numbers for other files.
  writeFile("numbers.txt", kPlaceNumbers);
  // Makes the output folder and in it a folder under the very name the split needs for a file, an
  // obstacle that works the same on each system and for each user.
  std::filesystem::create_directories(pathOf(path("out/中国广电.txt")));
  // A file the split would replace if it succeeded; its old content is the proof that nothing was
  // put in place early.
  writeFile("out/中国移动.txt", "old\r\n");
  writeFile("out/notes.txt", "mine\r\n");
  const auto before = listing("out");
  // No segments are given, so every line is sorted and the line of 中国广电 is certain to be reached.
  const ChildOutcome outcome = cli({"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "carrier"});
  // An engine error, unlike an --output that is itself a file, which the table above refuses with
  // status 2 as a usage mistake.
  EXPECT_EQ(outcome.status, 1);
  // expand() ends the first name at the full-width colon and the second at the ASCII one, so both
  // halves of the message get the full path.
  EXPECT_EQ(outcome.err, expand("tarvex-cli: 无法创建文件 @out/中国广电.txt：这不是普通文件（可能是文件夹或设备）。 / Cannot create "
                                     "file @out/中国广电.txt: not a regular file\n"));
  // The summary would claim files and kept numbers, so a failed split prints none.
  EXPECT_EQ(outcome.out, "");
  // This covers the old file, the unrelated notes and the folder in the way, and also that neither
  // a new 中国联通.txt nor a temporary file remains.
  EXPECT_EQ(listing("out"), before);
}

// Numbers of about a thousand places and carriers: each file holds its
// numbers in input order, and the files are all there are.
TEST_F(SplitFiles, ManyFilesInInputOrder) {
  // The seed keeps the number of files stable from run to run. The expected files are built from
  // the very numbers that go into the input, so the test does not depend on which of two draws in
  // one expression is made first.
  std::mt19937 random(5);
  std::string numbers;
  // File name to content, in the same form as listing() returns it, so the two can be compared
  // directly at the end.
  std::map<std::string, std::string> expected;
  // The test asks the engine itself for places and file names. It therefore checks how the lines
  // are distributed and ordered; the spelling of the names is pinned by the split rows of the
  // table above.
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();
  // Must select the same fields as the --split-by of the run below, or the expected names would
  // not match the written ones.
  constexpr SplitFields kCityCarrier{false, true, true};
  for (int i = 0; i < 6000; ++i) {
    // Seven digits from 1300000 to 1999999 and four from 1000 to 9999, so each number has eleven
    // without padding.
    const std::string number = std::to_string(1300000 + random() % 700000) + std::to_string(1000 + random() % 9000);
    // The input uses a bare LF while the expected files use CR LF: the split writes its own line
    // ends and does not copy those it read.
    numbers += number + "\n";
    // The first seven digits are the segment that decides the file. Appending in the order of
    // generation makes each expected file keep the input order, and a segment unknown to the atlas
    // still gets a file name, so no number is lost.
    expected[splitFileName(atlas, kCityCarrier, atlas.lookup(number.substr(0, 7)))] += number + "\r\n";
  }
  writeFile("numbers.txt", numbers);
  const ChildOutcome outcome =
      cli({"--numbers", "@numbers.txt", "--output", "@out", "--split-by", "city,carrier", "--quiet"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // segments=0 because none were asked for, and kept equals the lines read, since each of the 6000
  // has a file to go to.
  EXPECT_EQ(outcome.out, "numbers=6000 segments=0 files=" + std::to_string(expected.size()) + " kept=6000\n");
  // Guards the purpose of the test: with a handful of files it would still pass without showing
  // anything about a split into many.
  EXPECT_GT(expected.size(), 500u);
  // One comparison covers the names, the contents with their order, and that the folder holds
  // nothing else, such as unfinished files.
  EXPECT_EQ(listing("out"), expected);
}

}  // namespace
}  // namespace tarvex::test
