// Loads and runs that need more memory than the process may have end with
// "Out of memory", never with an abort. Each row runs in a child process
// under an address-space limit a little above what it already uses, so the
// machine's memory is never touched. A file that could never fit is refused
// before anything is released; one that fails halfway leaves its list empty.
// Under such a limit the window's choice to stream counts what is in use.

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <locale>
#include <ostream>
#include <string>

#include "EngineProbes.h"
#include "tests/support/TempFolder.h"
#include "engine/filter/FilterRun.h"
#include "engine/files/ListFile.h"
#include "engine/platform/MemoryCeiling.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/UnderSanitizer.h"

namespace tarvex::test {
namespace {

enum class Step { LoadNumbers, LoadSegments, Run };
enum class Fixture { HugeSparseFile, ManyShortLines };

struct MemoryRow {
  const char* name;
  Step step;
  Fixture file;
  const char* outcome;
};

void PrintTo(const MemoryRow& row, std::ostream* os) { *os << row.name; }

class OutOfMemory : public TempFolder, public ::testing::WithParamInterface<MemoryRow> {
 protected:
  std::string make(Fixture fixture) {
    if (fixture == Fixture::HugeSparseFile) {
      // Four gigabytes that take no room on the disk.
      const std::string p = writeFile("huge.txt", "");
      std::filesystem::resize_file(p, std::uint64_t{4} << 30);
      return p;
    }
    // 8 MB of two-byte lines: small as text, but a view per line (or a kept
    // number per line) needs more than the limit leaves.
    std::string text;
    for (int i = 0; i < (4 << 20); ++i) {
      text += static_cast<char>('a' + i % 26);
      text += '\n';
    }
    return writeFile("short lines.txt", text);
  }
};

TEST_P(OutOfMemory, IsAnErrorAndTheListIsKeptOrEmpty) {
#if TARVEX_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizer runtimes reserve terabytes of address space: no limit can be set";
#endif
  const MemoryRow& row = GetParam();
  LineList numbers;
  SegmentSet segments{TextOrder(std::locale::classic())};
  numbers.load(writeFile("numbers.txt", "13815030001\r\n"));
  segments.load(writeFile("segments.txt", "1381503\r\n"));
  const std::string file = make(row.file);
  if (row.step == Step::Run) {
    // Every line is kept: the kept numbers outgrow the limit.
    numbers.load(file);
    segments.addLines({""});
  }
  const std::string output = writeFile("out.txt", "earlier\r\n");
  const std::string outcome = inChild([&] {
    const rlim_t limit = addressSpaceInUse() + (std::uint64_t{12} << 20);
    const rlimit asLimit{limit, limit};
    if (::setrlimit(RLIMIT_AS, &asLimit) != 0) return std::string("setrlimit failed");
    KeptLines kept;
    std::atomic<std::int32_t> processed{0};
    std::atomic<bool> stop{false};
    std::string error;
    switch (row.step) {
      case Step::LoadNumbers:
        error = errorAndCauseOf([&] { numbers.load(file); });
        return error + ", " + std::to_string(numbers.count()) + " lines";
      case Step::LoadSegments:
        error = errorAndCauseOf([&] { segments.load(file); });
        return error + ", " + std::to_string(segments.count()) + " segments";
      case Step::Run:
        return errorAndCauseOf([&] { runFilter(numbers, segments, kept, output, processed, CancelToken(stop)); });
    }
    return error;
  });
  EXPECT_EQ(outcome, row.outcome);
  EXPECT_EQ(readFile(output), "earlier\r\n");
}

// The window's choice measured under a real limit: 256 MiB of address space
// left is room for a 16 MB file and its run but not for a 200 MB one, though
// 200 MB is below the limit itself (and would be loaded, and fail, if only
// the limit counted); the list a load replaces counts as room. The files are
// sparse: nothing is read.
class RoomNow : public TempFolder {};

TEST_F(RoomNow, IsTheLimitLessWhatIsInUse) {
#if TARVEX_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizer runtimes reserve terabytes of address space: no limit can be set";
#endif
  const auto sparse = [&](const char* name, std::uint64_t size) {
    const std::string p = writeFile(name, "");
    std::filesystem::resize_file(p, size);
    return p;
  };
  const std::string big = sparse("200 MB.txt", 200'000'000);
  const std::string small = sparse("16 MB.txt", 16'000'000);
  const std::string outcome = inChild([&] {
    const std::uint64_t left = std::uint64_t{256} << 20;
    const rlim_t limit = addressSpaceInUse() + left;
    const rlimit asLimit{limit, limit};
    if (::setrlimit(RLIMIT_AS, &asLimit) != 0) return std::string("setrlimit failed");
    // What the child maps meanwhile (a few strings) is all that may differ.
    const std::uint64_t room = platform::memoryRoom().process;
    std::string seen = room <= left && room > left - (std::uint64_t{16} << 20) ? "room as left"
                                                                              : "room " + std::to_string(room);
    const auto choice = [](bool tooBig) { return std::string(tooBig ? "stream" : "load"); };
    seen += ", 200 MB " + choice(tooBigToLoad(big));
    seen += ", 16 MB " + choice(tooBigToLoad(small));
    seen += ", 200 MB replacing 300 MiB " + choice(tooBigToLoad(big, std::uint64_t{300} << 20));
    if (platform::beyondMemoryCeiling(200'000'000)) seen += ", beyond the ceiling";
    return seen;
  });
  EXPECT_EQ(outcome, "room as left, 200 MB stream, 16 MB load, 200 MB replacing 300 MiB load");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutOfMemory,
    ::testing::Values(
        MemoryRow{"NumbersFileBiggerThanTheLimit", Step::LoadNumbers, Fixture::HugeSparseFile,
                  "Out of memory [OutOfMemory], 1 lines"},
        MemoryRow{"SegmentFileBiggerThanTheLimit", Step::LoadSegments, Fixture::HugeSparseFile,
                  "Out of memory [OutOfMemory], 1 segments"},
        MemoryRow{"SegmentEntriesOutgrowTheLimit", Step::LoadSegments, Fixture::ManyShortLines,
                  "Out of memory [OutOfMemory], 0 segments"},
        MemoryRow{"KeptNumbersOutgrowTheLimit", Step::Run, Fixture::ManyShortLines, "Out of memory [OutOfMemory]"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
