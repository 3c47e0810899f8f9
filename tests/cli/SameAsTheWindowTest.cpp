// The program writes what a run of the window writes for the same lists: the
// window's run is the engine fixture below (the numbers loaded, the segment
// file loaded and the editor lines added, the filter run and saved). The
// output's digest is fixed, so the Linux and Windows programs are held to
// the same bytes.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "engine/filter/FilterRun.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex::test {
namespace {

std::uint64_t digest(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Numbers in the shapes real lists have: most eleven digits, some with
// blanks or tabs around, a few blank lines, mixed line ends, duplicates.
std::string numbersFile() {
  std::mt19937 random(2026);  // fully specified by the standard: the same on every system
  const char* prefixes[] = {"1381503", "1391503", "1371503", "1581503", "1861503", "1381504"};
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string text;
  for (int i = 0; i < 60'000; ++i) {
    std::string number = prefixes[random() % 6];
    for (int d = 0; d < 4; ++d) number += static_cast<char>('0' + random() % 10);
    switch (random() % 40) {
      case 0: number = " " + number; break;
      case 1: number += "\t "; break;
      case 2: number.clear(); break;
      default: break;
    }
    text += number + ends[random() % 3];
  }
  return text;
}

class SameAsTheWindow : public CliFixture {};

TEST_F(SameAsTheWindow, OutputAndCountsForTheSameLists) {
  const std::string numbers = writeFile("numbers.txt", numbersFile());
  const std::string segmentFile = writeFile("segments.txt", "1391503\r\n1581503\r\n1381503\r\n");
  const std::vector<std::string> editorLines = {"1861503", "1381503", "1999999"};

  std::vector<std::string> args = {"--numbers", numbers, "--output", path("cli.txt"), "--segments",
                                   segmentFile, "--counts", path("counts.txt")};
  for (const std::string& line : editorLines) {
    args.push_back("--segment");
    args.push_back(line);
  }
  const ChildOutcome outcome = cli(args);
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  LineList numberList;
  numberList.load(numbers);
  SegmentSet segmentList;
  segmentList.load(segmentFile);
  segmentList.addLines(editorLines);
  KeptLines resultList;
  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
  runFilter(numberList, segmentList, resultList, path("window.txt"), processed, CancelToken(stop));

  const std::string written = readFile(path("cli.txt"));
  EXPECT_TRUE(written == readFile(path("window.txt")));
  EXPECT_EQ(outcome.out, "numbers=" + std::to_string(numberList.count()) + " segments=" +
                             std::to_string(segmentList.count()) + " kept=" +
                             std::to_string(resultList.count()) + "\n");

  // Counted the plain way: every kept number's first seven digits.
  std::map<std::string, int> counts;
  for (const std::string& s : segmentList.entries()) counts[s] = 0;
  const std::string_view kept = resultList.bytes();
  for (std::size_t p = 0; p < kept.size(); p = kept.find('\n', p) + 1) ++counts[std::string(kept.substr(p, 7))];
  std::string expectedCounts;
  for (const auto& [segment, count] : counts) expectedCounts += segment + "\t" + std::to_string(count) + "\r\n";
  EXPECT_EQ(readFile(path("counts.txt")), expectedCounts);

  EXPECT_EQ(resultList.count(), 38'964);
  EXPECT_EQ(digest(written), 2378571804888544841ull) << "output digest";
}

}  // namespace
}  // namespace tarvex::test
