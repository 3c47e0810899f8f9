// What a user can throw at the engine, row by row: what the caller sees (the
// error text) and that what the user already had stays as it was. Each test
// starts from a finished run (lists loaded, an earlier output file written)
// and ends by running again, so "as it was" also means "still usable".

#include <atomic>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineProbes.h"
#include "TempFolder.h"
#include "engine/EngineError.h"
#include "engine/FilterRun.h"
#include "engine/KeptLines.h"
#include "engine/LineList.h"
#include "engine/ListFile.h"
#include "engine/SegmentSet.h"
#include "tests/support/HeldLock.h"

#if defined(__SANITIZE_THREAD__)
#define TARVEX_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVEX_UNDER_TSAN 1
#endif
#endif
#ifndef TARVEX_UNDER_TSAN
#define TARVEX_UNDER_TSAN 0
#endif

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kNumbers = "13815030001\r\n13700000000\r\n 13915030002\t\r\n13815030001\r\n";
const Lines kNumberLines = {"13815030001", "13700000000", " 13915030002\t", "13815030001"};
const Lines kSegments = {"1381503", "1391503"};
const std::string kResult = "13815030001\r\n13915030002\r\n13815030001\r\n";

// The window's three lists and run state, after one good run.
class BadInput : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    numbersPath = writeFile("numbers.txt", kNumbers);
    segmentsPath = writeFile("segments.txt", "1391503\r\n1381503\r\n");
    earlierOutput = path("earlier.txt");
    numbers.load(numbersPath);
    segments.load(segmentsPath);
    run(earlierOutput);
    ASSERT_EQ(readFile(earlierOutput), kResult);
  }

  void run(const std::string& output) { runFilter(numbers, segments, kept, output, processed, stop); }

  // The lists and the earlier output as the good run left them, and a new
  // run over them still writes the same result.
  void expectSessionAsItWas() {
    EXPECT_EQ(linesOf(numbers), kNumberLines);
    EXPECT_EQ(segments.entries(), kSegments);
    EXPECT_EQ(readFile(earlierOutput), kResult);
    const std::string again = path("again.txt");
    run(again);
    EXPECT_EQ(readFile(again), kResult);
  }

  LineList numbers;
  SegmentSet segments{TextOrder(std::locale::classic())};
  KeptLines kept;
  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
  std::string numbersPath;
  std::string segmentsPath;
  std::string earlierOutput;
};

// --- a list file that cannot be loaded ----------------------------------------

enum class BadListFile { Directory, Missing, HeldByWriter, TooManyLines };
enum class Which { Numbers, Segments };

struct RefusedLoadRow {
  const char* name;
  BadListFile file;
  Which list;
};

void PrintTo(const RefusedLoadRow& row, std::ostream* os) { *os << row.name; }

class RefusedLoad : public BadInput, public ::testing::WithParamInterface<RefusedLoadRow> {};

TEST_P(RefusedLoad, SaysWhyAndKeepsTheList) {
  const RefusedLoadRow& row = GetParam();
  std::string p;
  std::string expected;
  std::int64_t maxLines = LineList::kMaxLines;
  std::optional<HeldLock> writer;
  switch (row.file) {
    case BadListFile::Directory:
      p = path("a folder");
      std::filesystem::create_directory(p);
      expected = "Cannot open file " + p;
      break;
    case BadListFile::Missing:
      p = path("gone.txt");
      expected = "Cannot open file " + p;
      break;
    case BadListFile::HeldByWriter:
      p = writeFile("busy.txt", "13600000000\r\n");
      writer.emplace(p);
      ASSERT_TRUE(writer->locked());
      expected = "Cannot open file " + p;
      break;
    case BadListFile::TooManyLines:
      // The guard against counts beyond 32 bits, with a limit of 3 standing
      // in for the real one.
      p = writeFile("long.txt", "1\r\n2\r\n3\r\n4\r\n");
      maxLines = 3;
      expected = "Too many lines in file " + p + " (at most 3)";
      break;
  }
  if (row.list == Which::Numbers) {
    EXPECT_EQ(errorOf([&] { numbers.load(p, maxLines); }), expected);
  } else {
    EXPECT_EQ(errorOf([&] { segments.load(p, maxLines); }), expected);
  }
  writer.reset();
  expectSessionAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedLoad,
    ::testing::Values(RefusedLoadRow{"NumbersPathIsADirectory", BadListFile::Directory, Which::Numbers},
                      RefusedLoadRow{"NumbersFileMissing", BadListFile::Missing, Which::Numbers},
                      RefusedLoadRow{"NumbersFileHeldByAWriter", BadListFile::HeldByWriter, Which::Numbers},
                      RefusedLoadRow{"NumbersFileTooLong", BadListFile::TooManyLines, Which::Numbers},
                      RefusedLoadRow{"SegmentPathIsADirectory", BadListFile::Directory, Which::Segments},
                      RefusedLoadRow{"SegmentFileMissing", BadListFile::Missing, Which::Segments},
                      RefusedLoadRow{"SegmentFileHeldByAWriter", BadListFile::HeldByWriter, Which::Segments},
                      RefusedLoadRow{"SegmentFileTooLong", BadListFile::TooManyLines, Which::Segments}),
    [](const auto& info) { return std::string(info.param.name); });

// --- an output file that cannot be written ------------------------------------

enum class BadOutput { FolderMissing, FullDevice, HeldByWriter };

struct RefusedSaveRow {
  const char* name;
  BadOutput output;
};

void PrintTo(const RefusedSaveRow& row, std::ostream* os) { *os << row.name; }

class RefusedSave : public BadInput, public ::testing::WithParamInterface<RefusedSaveRow> {};

// The run examines every number, keeps its result for a retry, and leaves
// any file that was already there alone.
TEST_P(RefusedSave, SaysWhyAndKeepsTheResult) {
  std::string output;
  std::string expected;
  std::optional<HeldLock> writer;
  switch (GetParam().output) {
    case BadOutput::FolderMissing:
      output = path("no such folder/out.txt");
      expected = "Cannot create file " + output;
      break;
    case BadOutput::FullDevice:
      if (!fileExists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
      output = "/dev/full";
      expected = "Stream write error";
      break;
    case BadOutput::HeldByWriter:
      output = writeFile("open elsewhere.txt", "someone else's\r\n");
      writer.emplace(output);
      ASSERT_TRUE(writer->locked());
      expected = "Cannot create file " + output;
      break;
  }
  kept.clear();
  EXPECT_EQ(errorOf([&] { run(output); }), expected);
  EXPECT_EQ(processed.load(), 4);
  EXPECT_EQ(kept.bytes(), kResult);
  EXPECT_FALSE(std::filesystem::exists(path("no such folder")));
  if (writer) {
    writer.reset();
    EXPECT_EQ(readFile(output), "someone else's\r\n");
  }
  expectSessionAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedSave,
                         ::testing::Values(RefusedSaveRow{"FolderDoesNotExist", BadOutput::FolderMissing},
                                           RefusedSaveRow{"DiskFull", BadOutput::FullDevice},
                                           RefusedSaveRow{"HeldByAWriter", BadOutput::HeldByWriter}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- odd files that load and run ------------------------------------------------

struct OddFileRow {
  const char* name;
  std::string numbersFile;
  std::string segmentFile;
  Lines numberLines;
  Lines segmentEntries;
  std::string output;
};

void PrintTo(const OddFileRow& row, std::ostream* os) { *os << row.name; }

class OddFile : public BadInput, public ::testing::WithParamInterface<OddFileRow> {};

TEST_P(OddFile, LoadsByTheLineRulesAndRuns) {
  const OddFileRow& row = GetParam();
  numbers.load(writeFile("odd numbers.txt", row.numbersFile));
  segments.load(writeFile("odd segments.txt", row.segmentFile));
  EXPECT_EQ(linesOf(numbers), row.numberLines);
  EXPECT_EQ(segments.entries(), row.segmentEntries);
  const std::string output = path("odd out.txt");
  run(output);
  EXPECT_EQ(processed.load(), numbers.count());
  EXPECT_EQ(visible(readFile(output)), visible(row.output));
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Rows, OddFile,
    ::testing::Values(
        OddFileRow{"NulAndLineEndSoupInTheNumbers",
                   "13815030001\r\r\n\n\r13915030002\x01\n\xff\xfe\r\n 1381503abc \0" "13815030009\r\n"s,
                   "1381503\r\n1391503\r\n",
                   {"13815030001", "", "", "", "13915030002\x01", "\xff\xfe", " 1381503abc "},
                   kSegments,
                   "13815030001\r\n13915030002\r\n1381503abc\r\n"},
        OddFileRow{"NulInTheSegmentFile",
                   kNumbers,
                   "1391503\r\n1381503\0" "1371503\r\n"s,
                   kNumberLines,
                   kSegments,
                   kResult},
        OddFileRow{"BinaryFile",
                   "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0"s,
                   "1381503\r\n",
                   {"\x7f" "ELF\x02\x01\x01"},
                   {"1381503"},
                   ""},
        // One empty segment sorts first: the prefix length is 0 and every
        // line matches, blank ones included (written as empty lines).
        OddFileRow{"SegmentFileOfBlankLinesOnly",
                   "13815030001\r\n\r\n \t\r\nabc\r\n",
                   "\r\n\r\n\n\r\r\n",
                   {"13815030001", "", " \t", "abc"},
                   {""},
                   "13815030001\r\n\r\n\r\nabc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the output replacing an input ---------------------------------------------

struct ReplacedInputRow {
  const char* name;
  Which input;
};

void PrintTo(const ReplacedInputRow& row, std::ostream* os) { *os << row.name; }

class OutputReplacesAnInput : public BadInput, public ::testing::WithParamInterface<ReplacedInputRow> {};

// Enough numbers that a run writing while it still read would show it.
TEST_P(OutputReplacesAnInput, RunReadsEverythingFirstAndTheFileHoldsTheResult) {
  std::string file;
  std::string expected;
  for (int i = 0; i < 200'000; ++i) {
    const std::string number = (i % 3 == 0 ? "1381503" : "1371503") + std::to_string(1000 + i % 9000);
    file += number + "\r\n";
    if (i % 3 == 0) expected += number + "\r\n";
  }
  numbersPath = writeFile("numbers.txt", file);
  numbers.load(numbersPath);
  const std::string target = GetParam().input == Which::Numbers ? numbersPath : segmentsPath;
  run(target);
  EXPECT_EQ(processed.load(), 200'000);
  EXPECT_TRUE(readFile(target) == expected);
  // The lists were read from the files, not tied to them: a second run over
  // them gives the same result.
  const std::string again = path("again.txt");
  run(again);
  EXPECT_TRUE(readFile(again) == expected);
  EXPECT_EQ(segments.entries(), kSegments);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputReplacesAnInput,
                         ::testing::Values(ReplacedInputRow{"NumbersFile", Which::Numbers},
                                           ReplacedInputRow{"SegmentFile", Which::Segments}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- one line of 200 MB ----------------------------------------------------------

// Loads as one entry and is kept whole. Written in pieces so the test itself
// holds no second copy; the folder goes away with the fixture.
TEST_F(BadInput, OneLineOf200MegabytesIsOneEntry) {
#if TARVEX_UNDER_TSAN
  GTEST_SKIP() << "one thread only: nothing for ThreadSanitizer to check, and slow under it";
#endif
  constexpr std::size_t kSize = std::size_t{200} << 20;
  const std::string huge = path("one line.txt");
  {
    std::ofstream out(huge, std::ios::binary);
    out << "1381503";
    const std::string piece(std::size_t{1} << 20, '7');
    std::size_t written = 7;
    while (written + piece.size() <= kSize) {
      out << piece;
      written += piece.size();
    }
    out << std::string(kSize - written - 1, '7') << '9';
    ASSERT_TRUE(out.good());
  }
  numbers.load(huge);
  ASSERT_EQ(numbers.count(), 1);
  const std::string_view line = numbers.entry(0);
  EXPECT_EQ(line.size(), kSize);
  EXPECT_EQ(line.substr(0, 8), "13815037");
  EXPECT_EQ(line.back(), '9');

  const std::string output = path("out.txt");
  run(output);
  EXPECT_EQ(kept.count(), 1);
  EXPECT_EQ(std::filesystem::file_size(output), kSize + 2);
  kept.clear();
  std::filesystem::remove(huge);
  std::filesystem::remove(output);
}

}  // namespace
}  // namespace tarvex::test
