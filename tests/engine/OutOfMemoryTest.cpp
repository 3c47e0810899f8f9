// Loads and runs that need more memory than the process may have end with
// "Out of memory", never with an abort. Each row runs in a child process
// under an address-space limit a little above what it already uses, so the
// machine's memory is never touched. A file that could never fit is refused
// before anything is released; one that fails halfway leaves its list empty.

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
#include "engine/FilterRun.h"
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

// What the process has mapped now, from /proc/self/statm.
std::uint64_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvex::test
