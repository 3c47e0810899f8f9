// Ctrl+C and the terminal, through a child process on a pseudo-terminal that
// receives SIGINT as a terminal sends it: during the filter the numbers kept
// so far are saved and the status is 130; while the segment file loads
// nothing is written; a second Ctrl+C ends the program at once and the output is never
// half-written. The progress bar shows on a terminal only, and not with
// --quiet. POSIX only: Windows has no SIGINT to send to another process.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CliFixture.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
#define TARVEX_SKIP_WITHOUT_SIGNALS() GTEST_SKIP() << "Windows cannot send SIGINT to another process"
#else
#define TARVEX_SKIP_WITHOUT_SIGNALS()
#endif

// Letters-only segments of 24 characters, so no lookup takes the digit fast
// path and every distinct number costs a binary search in the locale's
// collation: the filter takes long enough to be interrupted, on any machine.
constexpr std::size_t kSegmentLength = 24;

std::string letters(std::mt19937& random, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + random() % 26);
  return s;
}

class OnATerminal : public CliFixture {
 protected:
  void makeSlowLists(int numberCount) {
    std::mt19937 random(7);
    std::string segmentText;
    for (int i = 0; i < 2000; ++i) {
      segments.push_back(letters(random, kSegmentLength));
      segmentText += segments.back() + "\r\n";
    }
    numberLines.clear();
    std::string numberText;
    for (int i = 0; i < numberCount; ++i) {
      const std::string head = i % 2 == 0 ? segments[random() % segments.size()] : letters(random, kSegmentLength);
      numberLines.push_back(head + letters(random, 8));
      numberText += numberLines.back() + "\r\n";
    }
    writeFile("numbers.txt", numberText);
    writeFile("segments.txt", segmentText);
  }

  std::string keptAmongFirst(std::int64_t count) const {
    const std::set<std::string> set(segments.begin(), segments.end());
    std::string out;
    for (std::int64_t i = 0; i < count; ++i) {
      if (set.count(numberLines[i].substr(0, kSegmentLength)) != 0) out += numberLines[i] + "\r\n";
    }
    return out;
  }

  std::vector<std::string> runArgs() const {
    return {"--numbers", path("numbers.txt"), "--output", path("out.txt"), "--segments",
            path("segments.txt"), "--counts", path("counts.txt")};
  }

  // The collation of a real locale where installed, which makes each
  // comparison cost more.
  static Environment slowLocale() { return {{"LC_ALL", chineseLocale() ? "zh_CN.UTF-8" : "C"}}; }

  std::vector<std::string> segments;
  std::vector<std::string> numberLines;
};

TEST_F(OnATerminal, CtrlCDuringTheFilterSavesTheNumbersKeptSoFar) {
  TARVEX_SKIP_WITHOUT_SIGNALS();
#ifndef _WIN32
  constexpr int kNumbers = 400'000;
  makeSlowLists(kNumbers);
  writeFile("out.txt", "earlier\r\n");
  const std::regex report(
      R"(tarvex-cli: 已中断：检查了 (\d+) 个号码，其中保留的 (\d+) 个已保存。 / interrupted after \1 numbers; )"
      R"(the \2 kept so far are saved)");
  // A machine fast enough to finish first gets another try.
  for (int attempt = 0; attempt < 3; ++attempt) {
    TerminalChild child(program(), runArgs(), utf8Of(folder_), slowLocale());
    ASSERT_TRUE(child.waitFor(" numbers", 60s)) << "the filter never started";
    child.interrupt();
    const ChildOutcome outcome = child.finish();
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(outcome.err, m, report)) << outcome.err;
    const std::int64_t processed = std::stoll(m[1]);
    EXPECT_LE(processed, kNumbers);
    const std::string expected = keptAmongFirst(processed);
    EXPECT_TRUE(readFile(path("out.txt")) == expected) << "after " << processed << " numbers";
    EXPECT_EQ(std::to_string(std::count(expected.begin(), expected.end(), '\n')), m[2].str());
    EXPECT_TRUE(exists("counts.txt"));
    if (processed < kNumbers) return;
  }
  ADD_FAILURE() << "every run ended before the interrupt arrived";
#endif
}

TEST_F(OnATerminal, CtrlCDuringTheLoadWritesNothing) {
  TARVEX_SKIP_WITHOUT_SIGNALS();
#ifndef _WIN32
  // The numbers are streamed, not loaded: the segment file is what loads,
  // big enough that reading it takes a while; its content does not matter.
  const std::string line = "13815030001\r\n";
  std::string chunk;
  while (chunk.size() < (std::size_t{1} << 20)) chunk += line;
  {
    std::ofstream out(pathOf(path("segments.txt")), std::ios::binary);
    for (int i = 0; i < 300; ++i) out << chunk;
  }
  writeFile("numbers.txt", "13815030001\r\n13700000000\r\n");
  writeFile("out.txt", "earlier\r\n");
  for (int attempt = 0; attempt < 3; ++attempt) {
    TerminalChild child(program(), {"--numbers", path("numbers.txt"), "--output", path("out.txt"), "--segments",
                                    path("segments.txt")},
                        utf8Of(folder_));
    ASSERT_TRUE(child.waitFor("loading", 60s));
    child.interrupt();
    const ChildOutcome outcome = child.finish();
    // The load won the race: the run ended, or was stopped, before the
    // Ctrl+C arrived.
    if (outcome.status == 0 || outcome.err.find("interrupted after") != std::string::npos) continue;
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("tarvex-cli: 读取时中断：没有写任何文件。 / interrupted while loading; nothing written"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(readFile(path("out.txt")), "earlier\r\n");
    return;
  }
  ADD_FAILURE() << "every load ended before the interrupt arrived";
#endif
}

TEST_F(OnATerminal, SecondCtrlCEndsAtOnceAndNeverLeavesAHalfWrittenOutput) {
  TARVEX_SKIP_WITHOUT_SIGNALS();
#ifndef _WIN32
  makeSlowLists(400'000);
  writeFile("out.txt", "earlier\r\n");
  TerminalChild child(program(), runArgs(), utf8Of(folder_), slowLocale());
  ASSERT_TRUE(child.waitFor(" numbers", 60s));
  child.interrupt();
  child.interrupt();
  const ChildOutcome outcome = child.finish();
  EXPECT_EQ(outcome.status, 130);
  EXPECT_EQ(outcome.out, "");
  // Either the old file, or a whole save of the numbers kept up to some line.
  const std::string written = readFile(path("out.txt"));
  if (written != "earlier\r\n") {
    const std::string all = keptAmongFirst(static_cast<std::int64_t>(numberLines.size()));
    EXPECT_EQ(all.compare(0, written.size(), written), 0);
    EXPECT_TRUE(written.empty() || (written.size() >= 2 && written.compare(written.size() - 2, 2, "\r\n") == 0));
  }
#endif
}

TEST_F(OnATerminal, ProgressUnlessQuietAndErrorsOnALineOfTheirOwn) {
  TARVEX_SKIP_WITHOUT_SIGNALS();
#ifndef _WIN32
  writeFile("numbers.txt", "13815030001\r\n13700000000\r\n");
  const std::vector<std::string> args = {"--numbers", path("numbers.txt"), "--output", path("out.txt"),
                                         "--segment", "1381503"};
  {
    TerminalChild child(program(), args, utf8Of(folder_));
    const ChildOutcome outcome = child.finish();
    EXPECT_EQ(outcome.status, 0);
    // The bytes read of the file's size, and the numbers examined.
    EXPECT_NE(outcome.err.find("100%  26 B / 26 B  2 个号码 numbers"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "numbers=2 segments=1 kept=1\n");
  }
  {
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    TerminalChild child(program(), quiet, utf8Of(folder_));
    const ChildOutcome outcome = child.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
  }
  {
    // An error after the progress line starts a line of its own.
    TerminalChild child(program(), {"--numbers", path("missing.txt"), "--output", path("out.txt"),
                                    "--segment", "1381503"}, utf8Of(folder_));
    const ChildOutcome outcome = child.finish();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("\ntarvex-cli: 打不开文件 " + path("missing.txt") + "：文件不存在"), std::string::npos)
        << outcome.err;
  }
  // Not a terminal: nothing but errors on standard error.
  EXPECT_EQ(cli(args).err, "");
#endif
}

}  // namespace
}  // namespace tarvex::test
