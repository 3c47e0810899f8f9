// The run state under concurrent use, as the window uses it: the worker runs
// the filter while another thread keeps reading ProcessedCount (the progress
// timer) and sets StopRequested (the stop button) at some moment. Many short
// runs, so that the stop lands before, during and after the loop; in one
// chunk on one thread and in small chunks over several. Built to be run
// under ThreadSanitizer as well, which then checks the shared state.

#include <atomic>
#include <locale>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex::test {
namespace {

struct StressSplit {
  const char* name;
  FilterSplit split;
};

class StressStop : public TempFolder, public ::testing::WithParamInterface<StressSplit> {};

TEST_P(StressStop, PollerSeesAProgressThatOnlyGrowsAndTheOutputMatchesWhereItStopped) {
  constexpr std::int32_t kLines = 20'000;
  constexpr int kRuns = 40;
  const std::vector<std::string> segmentLines = {"1381503", "1391503"};
  std::mt19937 random(5);
  std::string text;
  for (std::int32_t i = 0; i < kLines; ++i) {
    text += (random() % 2 == 0 ? "1381503" : "1371503") + std::to_string(1000 + random() % 9000);
    text += "\r\n";
  }
  LineList numbers;
  numbers.load(writeFile("numbers.txt", text));
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(segmentLines);
  const std::unordered_set<std::string> segmentBytes(segmentLines.begin(), segmentLines.end());
  auto expectedUpTo = [&](std::int32_t done) {
    std::string out;
    for (std::int32_t i = 0; i < done; ++i) {
      const std::string_view n = numbers.entry(i);
      if (segmentBytes.count(std::string(n.substr(0, 7))) != 0) out.append(n).append("\r\n");
    }
    return out;
  };

  KeptLines kept;
  std::atomic<std::int32_t> processed{0};
  const std::string output = path("out.txt");
  int stoppedEarly = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // The poller stops the run once it has seen this many lines done; some
    // thresholds are never reached before the end.
    const std::int32_t stopAt = static_cast<std::int32_t>(random() % (kLines + kLines / 4));
    processed.store(-1);  // the run sets it to 0 first thing
    std::atomic<bool> stop{false};  // each run has a stop flag of its own
    std::atomic<bool> finished{false};
    std::string failure;
    std::thread worker([&] {
      try {
        runFilter(numbers, segments, kept, output, processed, CancelToken(stop), GetParam().split);
      } catch (const EngineError& e) {
        failure = e.what();
      }
      finished.store(true);
    });
    std::int32_t last = -1;
    bool decreased = false;
    bool beyondTheEnd = false;
    bool stopSent = false;
    while (!finished.load()) {
      const std::int32_t seen = processed.load(std::memory_order_relaxed);
      decreased = decreased || (seen < last && last >= 0);
      beyondTheEnd = beyondTheEnd || seen > kLines;
      last = seen;
      if (!stopSent && seen >= stopAt) {
        stop.store(true);
        stopSent = true;
      }
      std::this_thread::yield();  // leave the worker a core on a busy machine
    }
    worker.join();
    ASSERT_EQ(failure, "");
    EXPECT_FALSE(decreased);
    EXPECT_FALSE(beyondTheEnd);
    const std::int32_t done = processed.load();
    ASSERT_GE(done, 0);
    ASSERT_LE(done, kLines);
    if (done < kLines) ++stoppedEarly;
    const std::string expected = expectedUpTo(done);
    EXPECT_TRUE(kept.bytes() == expected) << "stopped after " << done << " lines";
    EXPECT_TRUE(readFile(output) == expected) << "stopped after " << done << " lines";
  }
  // Not asserted: how many runs the stop catches depends on the machine's load.
  RecordProperty("StoppedEarly", stoppedEarly);
}

INSTANTIATE_TEST_SUITE_P(Splits, StressStop,
                         ::testing::Values(StressSplit{"OneChunk", {}}, StressSplit{"ThreeThreadsChunksOf97", {3, 97}},
                                           StressSplit{"TwoThreadsChunksOf1000", {2, 1000}}),
                         [](const ::testing::TestParamInfo<StressSplit>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarvex::test
