// The counts files of a streamed run, counted stretch by stretch as the
// kept numbers are written, are the bytes the engine's one-shot counting
// gives for the same kept numbers: sums across stretches, the place counts'
// order among equal counts (the atlas's, 未知 last) when the ties come from
// different stretches, and nothing kept.

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli/KeptCounts.h"
#include "engine/lists/KeptLines.h"
#include "engine/reports/SegmentCounts.h"
#include "engine/reports/PlaceCounts.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

struct OutputRow {
  const char* name;
  std::function<std::string()> output;  // entries, each followed by CR LF
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

// Numbers from a few hundred segments of the atlas's range and outside it,
// so that many (place, carrier) counts tie, in about 20 MiB: several pieces.
std::string manyNumbers() {
  std::mt19937 random(5);
  std::string text;
  while (text.size() < (std::size_t{20} << 20)) {
    const int segment = random() % 8 == 0 ? 1200000 + static_cast<int>(random() % 300)
                                           : 1300000 + static_cast<int>(random() % 300) * 2333;
    text += std::to_string(segment) + std::to_string(1000 + random() % 9000) + "\r\n";
  }
  return text;
}

class KeptCountsTable : public TempFolder, public ::testing::WithParamInterface<OutputRow> {};

TEST_P(KeptCountsTable, AreTheEngineCountsOfTheSameKeptNumbers) {
  const std::string output = GetParam().output();
  // All at once, and in stretches of about 1 MiB as a run writes them.
  KeptLines kept;
  std::vector<KeptLines> stretches(1);
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find("\r\n", start);
    kept.append(std::string_view(output).substr(start, end - start));
    if (stretches.back().bytes().size() > (std::size_t{1} << 20)) stretches.emplace_back();
    stretches.back().append(std::string_view(output).substr(start, end - start));
    start = end + 2;
  }
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines({"1381500", "1300000", "1302333", "1200007", "1385100", "1999999"});
  const SegmentAtlas& atlas = SegmentAtlas::builtIn();

  cli::CountFiles files;
  files.segments = &segments;
  files.countsPath = path("counts.txt");
  files.atlas = &atlas;
  files.placeCountsPath = path("places.txt");
  cli::KeptCounts counts(files);
  for (const KeptLines& stretch : stretches) counts.add(stretch);
  counts.save();

  EXPECT_EQ(readFile(path("counts.txt")), segmentCountsText(segments, countKeptBySegment(segments, kept)));
  EXPECT_EQ(readFile(path("places.txt")), "\xEF\xBB\xBF" + placeCountsText(atlas, countKeptByPlace(atlas, kept)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeptCountsTable,
    ::testing::Values(
        OutputRow{"NothingKept", [] { return std::string(); }},
        OutputRow{"ManyNumbersOverSeveralStretches", manyNumbers}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
