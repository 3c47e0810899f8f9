// The command line's contract, one row per case: exit status, standard
// output and error, and the files afterwards. --segment lines, the counts
// file, usage mistakes, engine errors with their cause, Chinese file names.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CliFixture.h"

namespace tarvex::test {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using After = std::vector<std::pair<std::string, std::optional<std::string>>>;  // nullopt: absent

struct CliRow {
  const char* name;
  Files files;                    // written before the run
  std::vector<std::string> args;
  int status;
  std::string out;                // exact; ending in "..." it is the start
  std::string err;                // likewise
  After after;                    // file contents after the run
};

void PrintTo(const CliRow& row, std::ostream* os) { *os << row.name; }

const std::string kNumbers = "13815030001\r\n 13915030002\t\r\n13700000000\r\n13815030001\r\n";
const std::string kUsageHint = "\nTry 'tarvex-cli --help'.\n";

class CommandLineTable : public CliFixture, public ::testing::WithParamInterface<CliRow> {
 protected:
  void expectText(const std::string& actual, const std::string& expected, const char* stream) {
    const std::string wanted = expand(expected);
    const std::string ellipsis = "...";
    if (wanted.size() >= 3 && wanted.compare(wanted.size() - 3, 3, ellipsis) == 0) {
      const std::string start = wanted.substr(0, wanted.size() - 3);
      EXPECT_EQ(actual.substr(0, start.size()), start) << stream << ": " << actual;
    } else {
      EXPECT_EQ(actual, wanted) << stream;
    }
  }
};

TEST_P(CommandLineTable, ExitStatusStreamsAndFiles) {
  const CliRow& row = GetParam();
  for (const auto& [name, bytes] : row.files) writeFile(name, bytes);
  const ChildOutcome outcome = cli(row.args);
  EXPECT_EQ(outcome.status, row.status);
  expectText(outcome.out, row.out, "standard output");
  expectText(outcome.err, row.err, "standard error");
  for (const auto& [name, content] : row.after) {
    SCOPED_TRACE(name);
    if (content) {
      ASSERT_TRUE(exists(name));
      EXPECT_EQ(visible(readFile(path(name))), visible(*content));
    } else {
      EXPECT_FALSE(exists(name));
    }
  }
}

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
               1, "", "tarvex-cli: Cannot open file @不存在的号码.txt: ...",
               {{"结果.txt", std::nullopt}}},
        // --- engine errors: the fixed text and the cause, exit 1 -------------
        CliRow{"NoSegmentsAtAll",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt"},
               1, "", "tarvex-cli: List index out of bounds (0)\n", {{"out.txt", std::nullopt}}},
        CliRow{"EmptySegmentFileLeavesTheOutputAlone",
               {{"numbers.txt", kNumbers}, {"segments.txt", ""}, {"out.txt", "earlier\r\n"}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@segments.txt",
                "--counts", "@counts.txt"},
               1, "", "tarvex-cli: List index out of bounds (0)\n",
               {{"out.txt", "earlier\r\n"}, {"counts.txt", std::nullopt}}},
        CliRow{"MissingNumbersFile",
               {},
               {"--numbers", "@missing.txt", "--output", "@out.txt", "--segment", "1381503"},
               1, "", "tarvex-cli: Cannot open file @missing.txt: ...", {{"out.txt", std::nullopt}}},
        CliRow{"MissingSegmentFile",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segments", "@missing.txt"},
               1, "", "tarvex-cli: Cannot open file @missing.txt: ...", {{"out.txt", std::nullopt}}},
        CliRow{"OutputFolderMissing",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@nofolder/out.txt", "--segment", "1381503"},
               1, "", "tarvex-cli: Cannot create file @nofolder/out.txt: ...",
               {{"nofolder", std::nullopt}}},
        // --- usage mistakes: a short message, exit 2, nothing done -----------
        CliRow{"NoArguments", {}, {}, 2, "", "tarvex-cli: --numbers is required" + kUsageHint, {}},
        CliRow{"NoOutput",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--segment", "1"},
               2, "", "tarvex-cli: --output is required" + kUsageHint, {}},
        CliRow{"UnknownOption",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--segmnet", "1"},
               2, "", "tarvex-cli: The following arguments were not expected: 1 --segmnet" + kUsageHint,
               {{"out.txt", std::nullopt}}},
        CliRow{"OptionWithoutItsValue",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--segment", "1", "--output"},
               2, "", "tarvex-cli: --output...", {}},
        CliRow{"CountsIntoTheOutputFile",
               {{"numbers.txt", kNumbers}},
               {"--numbers", "@numbers.txt", "--output", "@out.txt", "--counts", "@out.txt",
                "--segment", "1"},
               2, "", "tarvex-cli: --counts and --output name the same file" + kUsageHint,
               {{"out.txt", std::nullopt}}},
        // --- help and version ------------------------------------------------
        CliRow{"Help", {}, {"--help"}, 0, "用法 / Usage:\n  tarvex-cli --numbers FILE --output FILE...", "", {}},
        CliRow{"HelpWinsOverMistakes", {}, {"--segment", "1", "--help"}, 0, "用法 / Usage:...", "", {}},
        CliRow{"Version", {}, {"--version"}, 0, "tarvex-cli 2.0\n", "", {}}),
    [](const ::testing::TestParamInfo<CliRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
