// A stop, one table: each runner (the list in memory, the file streamed) x
// each moment a stop can come (before the first line, as each piece is
// claimed, from another thread in the middle of a piece while it polls the
// progress, inside one chosen line's lookup) x one and more threads. Always:
// the output is exactly the kept numbers among the first ProcessedCount
// lines, and ProcessedCount, polled from another thread, only grows and
// never passes the lines there are. Built to run under ThreadSanitizer too,
// which checks the shared state.

#include <algorithm>
#include <atomic>
#include <locale>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/base/EngineError.h"
#include "tests/support/FilterRunners.h"
#include "tests/support/NumberTexts.h"
#include "tests/support/ReferenceFilter.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

enum class Moment { BeforeTheFirstLine, AsEachPieceIsClaimed, FromAnotherThread, InsideALinesLookup };

const char* nameOf(Moment moment) {
  switch (moment) {
    case Moment::BeforeTheFirstLine: return "BeforeTheFirstLine";
    case Moment::AsEachPieceIsClaimed: return "AsEachPieceIsClaimed";
    case Moment::FromAnotherThread: return "FromAnotherThread";
    case Moment::InsideALinesLookup: return "InsideALinesLookup";
  }
  return "";
}

// A comparison that sets the stop flag when it meets one prefix: a stop
// that lands exactly while that line is looked up, on whichever thread.
class StopOnCompare : public std::collate<char> {
 public:
  StopOnCompare(std::string trigger, std::atomic<bool>* stop) : trigger_(std::move(trigger)), stop_(stop) {}

 protected:
  int do_compare(const char* a, const char* aEnd, const char* b, const char* bEnd) const override {
    if (std::string_view(a, static_cast<std::size_t>(aEnd - a)) == trigger_ ||
        std::string_view(b, static_cast<std::size_t>(bEnd - b)) == trigger_) {
      stop_->store(true);
    }
    return std::collate<char>::do_compare(a, aEnd, b, bEnd);
  }

 private:
  std::string trigger_;
  std::atomic<bool>* stop_;
};

using StopCase = std::tuple<Runner, Moment, unsigned>;

class Stops : public TempFolder, public ::testing::WithParamInterface<StopCase> {
 protected:
  // One run with a fresh flag; checks the progress as another thread sees
  // it and the output against the reference. The poller sets the flag
  // once it has seen `stopAt` lines (never, when negative).
  RunOutcome runAndCheck(const std::string& text, const SegmentSet& segments, StreamSplit split,
                         std::atomic<bool>& stop, std::int64_t stopAt = -1) {
    const Runner runner = std::get<0>(GetParam());
    split.threads = std::get<2>(GetParam());
    const std::string numbersPath = path("numbers.txt");
    const auto lines = static_cast<std::int32_t>(referenceLines(text).size());
    const std::string out = writeFile("out.txt", "earlier output\r\n");
    std::atomic<std::int32_t> processed{-1};
    std::atomic<bool> finished{false};
    RunOutcome outcome;
    std::string failure;
    std::thread worker([&] {
      try {
        outcome = runWith(runner, numbersPath, segments, out, processed, CancelToken(stop), split);
      } catch (const EngineError& e) {
        failure = e.what();
      }
      finished.store(true);
    });
    std::int32_t last = -1;
    bool decreased = false;
    bool beyondTheEnd = false;
    while (!finished.load()) {
      const std::int32_t seen = processed.load(std::memory_order_relaxed);
      decreased = decreased || (last >= 0 && seen < last);
      beyondTheEnd = beyondTheEnd || seen > lines;
      last = seen;
      if (stopAt >= 0 && seen >= stopAt) stop.store(true);
      std::this_thread::yield();  // leave the worker a core on a busy machine
    }
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(decreased);
    EXPECT_FALSE(beyondTheEnd);
    EXPECT_EQ(processed.load(), outcome.lines);
    EXPECT_LE(outcome.lines, lines);
    EXPECT_EQ(outcome.stopped, outcome.lines < lines);
    const std::string expected = referenceOutput(text, segments, {}, static_cast<std::size_t>(outcome.lines));
    EXPECT_TRUE(readFile(out) == expected) << "stopped after " << outcome.lines << " lines";
    EXPECT_EQ(outcome.kept, static_cast<std::int64_t>(referenceLines(expected).size()));
    return outcome;
  }
};

TEST_P(Stops, KeepExactlyTheKeptNumbersAmongTheFirstProcessedLines) {
  const auto [runner, moment, threads] = GetParam();
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(plainSegments());

  switch (moment) {
    case Moment::BeforeTheFirstLine: {
      // The run never clears its flag (each run is given a fresh one): set
      // before it begins, it stops it before the first line, and the empty
      // result is still saved.
      const std::string text = plainNumbers(1, 3000);
      writeFile("numbers.txt", text);
      std::atomic<bool> stop{true};
      const RunOutcome outcome = runAndCheck(text, segments, {}, stop);
      EXPECT_EQ(outcome.lines, 0);
      break;
    }
    case Moment::AsEachPieceIsClaimed: {
      const std::string text = plainNumbers(7, 3000);
      writeFile("numbers.txt", text);
      constexpr std::size_t kPiece = 4096;
      const std::int64_t pieces = static_cast<std::int64_t>(text.size() / kPiece) + 1;
      for (std::int64_t at = 0; at <= pieces; ++at) {
        SCOPED_TRACE("stop as piece " + std::to_string(at) + " is claimed");
        std::atomic<bool> stop{false};
        StreamSplit split;
        split.pieceBytes = kPiece;
        split.pieceClaimed = [&](std::int64_t piece) {
          if (piece == at) stop = true;
        };
        const RunOutcome outcome = runAndCheck(text, segments, split, stop);
        if (threads == 1 && at < pieces) {
          // One worker: every line starting before the piece, none of it.
          const std::size_t before = static_cast<std::size_t>(at) * kPiece;
          EXPECT_EQ(outcome.lines, static_cast<std::int64_t>(referenceLines(text.substr(0, before)).size()));
        }
        // Past the text's end: one worker has finished every piece before
        // it claims that one. More workers claim ahead while an earlier
        // piece is still being read, so the stop may still land (and the
        // output is then the exact prefix checked above).
        if (threads == 1 && at >= pieces) {
          EXPECT_FALSE(outcome.stopped);
        }
      }
      break;
    }
    case Moment::FromAnotherThread: {
      // Many runs, so that the stop lands before, inside and after pieces;
      // some thresholds are never reached before the end.
      const std::string text = plainNumbers(5, 20000);
      writeFile("numbers.txt", text);
      std::mt19937 random(5);
      for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::atomic<bool> stop{false};
        StreamSplit split;
        split.pieceBytes = 4096;
        runAndCheck(text, segments, split, stop, static_cast<std::int64_t>(random() % 25000));
      }
      break;
    }
    case Moment::InsideALinesLookup: {
      // Every line has a prefix of its own, looked up by binary search (a
      // letter segment keeps the bitmap out); the trigger lines are no
      // segments, so only their own lookup meets their prefix.
      constexpr int kLines = 600;
      std::string text;
      std::vector<std::string> segmentLines = {"abc1503"};
      const std::vector<int> triggers = {0, 17, 49, 50, 301, kLines - 1};
      for (int i = 0; i < kLines; ++i) {
        const std::string prefix = std::to_string(1000000 + i * 7);
        text += (i % 9 == 4 ? " " : "") + prefix + "4321" + (i % 5 == 0 ? "\n" : "\r\n");
        if (i % 3 != 1 && std::find(triggers.begin(), triggers.end(), i) == triggers.end()) {
          segmentLines.push_back(prefix);
        }
      }
      writeFile("numbers.txt", text);
      for (const int trigger : triggers) {
        SCOPED_TRACE("stop inside the lookup of line " + std::to_string(trigger));
        std::atomic<bool> stop{false};
        const std::locale locale(std::locale::classic(),
                                 new StopOnCompare(std::to_string(1000000 + trigger * 7), &stop));
        SegmentSet withTrigger{TextOrder(locale)};
        withTrigger.addLines(segmentLines);
        StreamSplit split;
        split.pieceBytes = 600;
        const RunOutcome outcome = runAndCheck(text, withTrigger, split, stop);
        EXPECT_TRUE(stop.load());
        // The flag is read once per 64-byte block: one thread examines the
        // trigger's line and at most the rest of its block.
        if (threads == 1) {
          EXPECT_GT(outcome.lines, trigger);
          EXPECT_LE(outcome.lines, trigger + 64);
        }
      }
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stops,
    ::testing::Combine(::testing::Values(Runner::List, Runner::File),
                       ::testing::Values(Moment::BeforeTheFirstLine, Moment::AsEachPieceIsClaimed,
                                         Moment::FromAnotherThread, Moment::InsideALinesLookup),
                       ::testing::Values(1u, 3u)),
    [](const ::testing::TestParamInfo<StopCase>& paramInfo) {
      return std::string(nameOf(std::get<0>(paramInfo.param))) + "_" + nameOf(std::get<1>(paramInfo.param)) + "_" +
             std::to_string(std::get<2>(paramInfo.param)) + "Threads";
    });

}  // namespace
}  // namespace tarvex::test
