// List files read and written in pieces, on every system: a held reader's
// positional reads (also from two threads at once), its refusals (those of a
// whole-file load) and its test for the same file; a piecewise save that
// touches the target only at commit and leaves no new file behind, also
// over the file the same process is reading.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineProbes.h"
#include "engine/base/EngineError.h"
#include "engine/files/ListFile.h"
#include "engine/files/ListFileReader.h"
#include "engine/files/ListFileWriter.h"
#include "engine/platform/MemoryCeiling.h"
#include "tests/support/HeldLock.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

class ListFileStream : public TempFolder {
 protected:
  std::set<std::string> namesInFolder() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(utf8Of(entry.path().filename()));
    }
    return names;
  }

  // `size` bytes that differ from one offset to the next for a long way.
  static std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7) ^ (i >> 8));
    return bytes;
  }

  static std::string readPiece(const ListFileReader& reader, std::uint64_t offset, std::size_t size) {
    std::string piece(size, '?');
    piece.resize(reader.readAt(offset, piece.data(), size));
    return piece;
  }
};

// --- reading ----------------------------------------------------------------

struct ReadAtRow {
  const char* name;
  std::uint64_t offset;
  std::size_t size;
  const char* expected;
};

void PrintTo(const ReadAtRow& row, std::ostream* os) { *os << row.name; }

class ReadAt : public ListFileStream, public ::testing::WithParamInterface<ReadAtRow> {};

TEST_P(ReadAt, GivesTheBytesThereAndStopsAtTheEnd) {
  const ReadAtRow& row = GetParam();
  ListFileReader reader;
  reader.open(writeFile("in.txt", "0123456789"));
  EXPECT_EQ(reader.size(), 10u);
  EXPECT_EQ(readPiece(reader, row.offset, row.size), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadAt,
                         ::testing::Values(ReadAtRow{"Whole", 0, 10, "0123456789"},
                                           ReadAtRow{"Middle", 3, 4, "3456"},
                                           ReadAtRow{"Nothing", 5, 0, ""},
                                           ReadAtRow{"AcrossTheEnd", 7, 10, "789"},
                                           ReadAtRow{"AtTheEnd", 10, 4, ""},
                                           ReadAtRow{"PastTheEnd", 11, 4, ""},
                                           ReadAtRow{"BeyondFourGigabytes", (std::uint64_t{1} << 32) + 3, 4, ""}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Two threads reading at once each get the bytes at their own offsets: no
// read moves a position another one relies on.
TEST_F(ListFileStream, ReadsFromTwoThreadsAtOnceEachGetTheirOwnBytes) {
  const std::string bytes = pattern(std::size_t{1} << 20);
  ListFileReader reader;
  reader.open(writeFile("in.txt", bytes));
  std::vector<std::string> mismatches(2);
  const auto readMany = [&](std::size_t thread) {
    std::uint64_t step = 2654435761u * (thread + 1);
    for (int i = 0; i < 2000 && mismatches[thread].empty(); ++i) {
      step = step * 6364136223846793005u + 1442695040888963407u;
      const std::size_t offset = (step >> 20) % bytes.size();
      const std::size_t size = 1 + (step >> 48) % 8192;
      if (readPiece(reader, offset, size) != bytes.substr(offset, size)) {
        mismatches[thread] = "at " + std::to_string(offset) + ", " + std::to_string(size) + " bytes";
      }
    }
  };
  std::thread other(readMany, 1);
  readMany(0);
  other.join();
  EXPECT_EQ(mismatches[0], "");
  EXPECT_EQ(mismatches[1], "");
}

// The reader refuses what a whole-file load refuses, with the same error.
enum class Unreadable { Missing, Folder, HeldByAWriter };

struct RefusedOpenRow {
  const char* name;
  Unreadable what;
  const char* cause;
};

void PrintTo(const RefusedOpenRow& row, std::ostream* os) { *os << row.name; }

class RefusedOpen : public ListFileStream, public ::testing::WithParamInterface<RefusedOpenRow> {};

TEST_P(RefusedOpen, SaysWhatALoadSays) {
  const RefusedOpenRow& row = GetParam();
  std::string target;
  std::optional<HeldLock> writer;
  switch (row.what) {
    case Unreadable::Missing: target = path("none.txt"); break;
    case Unreadable::Folder: target = utf8Of(folder_); break;
    case Unreadable::HeldByAWriter:
      target = writeFile("held.txt", "13815030001\r\n");
      writer.emplace(target, F_WRLCK);
      ASSERT_TRUE(writer->locked());
      break;
  }
  const std::string loadError = errorAndCauseOf([&] { readWholeFile(target, 0); });
  ListFileReader reader;
  const std::string openError = errorAndCauseOf([&] { reader.open(target); });
  EXPECT_EQ(openError, "Cannot open file " + target + " [" + row.cause + "]");
  EXPECT_EQ(openError, loadError);
  EXPECT_FALSE(reader.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedOpen,
                         ::testing::Values(RefusedOpenRow{"Missing", Unreadable::Missing, "NotFound"},
                                           RefusedOpenRow{"Folder", Unreadable::Folder, "NotRegularFile"},
                                           RefusedOpenRow{"HeldByAWriter", Unreadable::HeldByAWriter, "HeldByOther"}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Held from open to close as a load holds it: no save gets in meanwhile.
TEST_F(ListFileStream, AnOpenReaderKeepsSavesOutUntilClosed) {
  const std::string file = writeFile("in.txt", "13815030001\r\n");
  ListFileReader reader;
  reader.open(file);
  EXPECT_EQ(errorAndCauseOf([&] { writeWholeFile(file, "x", 1); }),
            "Cannot create file " + file + " [HeldByOther]");
  EXPECT_EQ(readFile(file), "13815030001\r\n");
  reader.close();
  writeWholeFile(file, "x", 1);
  EXPECT_EQ(readFile(file), "x");
}

enum class OtherName { SamePath, AnotherSpelling, HardLink, Copy, Missing };

struct SameFileRow {
  const char* name;
  OtherName other;
  bool same;
};

void PrintTo(const SameFileRow& row, std::ostream* os) { *os << row.name; }

class SameFile : public ListFileStream, public ::testing::WithParamInterface<SameFileRow> {};

TEST_P(SameFile, IsTrueOnlyForTheFileHeld) {
  const SameFileRow& row = GetParam();
  const std::string read = writeFile("in.txt", "13815030001\r\n");
  std::string other;
  switch (row.other) {
    case OtherName::SamePath: other = read; break;
    case OtherName::AnotherSpelling: other = utf8Of(folder_ / "." / "in.txt"); break;
    case OtherName::HardLink:
      other = path("link.txt");
      std::filesystem::create_hard_link(pathOf(read), pathOf(other));
      break;
    case OtherName::Copy: other = writeFile("copy.txt", "13815030001\r\n"); break;
    case OtherName::Missing: other = path("none.txt"); break;
  }
  ListFileReader reader;
  reader.open(read);
  EXPECT_EQ(reader.isSameFile(other), row.same) << other;
}

INSTANTIATE_TEST_SUITE_P(Rows, SameFile,
                         ::testing::Values(SameFileRow{"SamePath", OtherName::SamePath, true},
                                           SameFileRow{"AnotherSpelling", OtherName::AnotherSpelling, true},
                                           SameFileRow{"AHardLink", OtherName::HardLink, true},
                                           SameFileRow{"ACopy", OtherName::Copy, false},
                                           SameFileRow{"Missing", OtherName::Missing, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A file bigger than any memory this process could be given is streamed,
// never loaded: the test says so, and a load refuses it before reading.
TEST_F(ListFileStream, AFileBeyondTheMemoryCeilingIsTooBigToLoad) {
  const std::string small = writeFile("small.txt", "13815030001\r\n");
  EXPECT_FALSE(tooBigToLoad(small));
  EXPECT_FALSE(tooBigToLoad(path("none.txt")));

  // Sparse where the file system allows: a seek past the end, one byte.
  const std::uint64_t ceiling = platform::memoryCeiling();
  if (ceiling >= (std::uint64_t{1} << 42)) GTEST_SKIP() << "no memory ceiling a test file can pass";
  const std::string big = path("big.txt");
  {
    std::ofstream out(pathOf(big), std::ios::binary);
    out.seekp(static_cast<std::streamoff>(ceiling));
    out.put('\n');
    if (!out) GTEST_SKIP() << "cannot make a file of " << ceiling + 1 << " bytes here";
  }
  EXPECT_TRUE(tooBigToLoad(big));
  EXPECT_EQ(errorAndCauseOf([&] { readWholeFile(big, 0); }), "Out of memory [OutOfMemory]");
}

// --- writing ----------------------------------------------------------------

class PiecewiseSave : public ListFileStream, public ::testing::WithParamInterface<bool> {
 protected:
  // The target, made with earlier content when the row says it exists.
  std::string target() const { return GetParam() ? writeFile("out.txt", kEarlier) : path("out.txt"); }
  std::string earlier() const { return GetParam() ? kEarlier : "(none)"; }
  std::set<std::string> before() const {
    return GetParam() ? std::set<std::string>{"out.txt"} : std::set<std::string>{};
  }
  static std::string contentOf(const std::string& file) {
    return std::filesystem::exists(pathOf(file)) ? readFile(file) : std::string("(none)");
  }
  static constexpr const char* kEarlier = "earlier\r\n";
};

TEST_P(PiecewiseSave, CommitPutsThePiecesInTheTargetsPlaceAndNothingBeside) {
  const std::string out = target();
  ListFileWriter writer;
  writer.open(out);
  for (const char* piece : {"13815030001\r\n", "", "13915030002\r\n"}) writer.write(piece, std::strlen(piece));
  writer.commit();
  EXPECT_FALSE(writer.isOpen());
  EXPECT_EQ(readFile(out), "13815030001\r\n13915030002\r\n");
  EXPECT_EQ(namesInFolder(), std::set<std::string>{"out.txt"});
}

TEST_P(PiecewiseSave, WriterGoneBeforeCommitLeavesTheTargetAsItWas) {
  const std::string out = target();
  {
    ListFileWriter writer;
    writer.open(out);
    writer.write("13815030001\r\n", 13);
  }
  EXPECT_EQ(contentOf(out), earlier());
  EXPECT_EQ(namesInFolder(), before());
}

INSTANTIATE_TEST_SUITE_P(Rows, PiecewiseSave, ::testing::Bool(),
                         [](const auto& paramInfo) { return paramInfo.param ? "OverAFile" : "NewFile"; });

// A run may write over its own input: the writer given the reader does not
// wait for the reader's hold. POSIX replaces the name while the reader
// keeps the old content; Windows replaces no file that is held open without
// sharing its deletion, so there the commit fails with everything as it was.
TEST_F(ListFileStream, SaveOverTheFileBeingReadWhileItIsStillOpen) {
  const std::string file = writeFile("in.txt", "13815030001\r\n");
  ListFileReader reader;
  reader.open(file);
  ListFileWriter writer;
  writer.open(file, FileEnv::standard(), &reader);
  writer.write("13915030002\r\n", 13);
#ifdef _WIN32
  EXPECT_EQ(errorAndCauseOf([&] { writer.commit(); }), "Stream write error [HeldByOther]");
  EXPECT_EQ(readFile(file), "13815030001\r\n");
#else
  writer.commit();
  EXPECT_EQ(readFile(file), "13915030002\r\n");
#endif
  EXPECT_EQ(readPiece(reader, 0, 64), "13815030001\r\n");
  EXPECT_EQ(namesInFolder(), std::set<std::string>{"in.txt"});
}

TEST_F(ListFileStream, SaveOverTheFileBeingReadClosedBeforeCommit) {
  const std::string file = writeFile("in.txt", "13815030001\r\n");
  ListFileReader reader;
  reader.open(file);
  ListFileWriter writer;
  writer.open(file, FileEnv::standard(), &reader);
  writer.write("13915030002\r\n", 13);
  EXPECT_EQ(readPiece(reader, 0, 64), "13815030001\r\n");
  reader.close();
  writer.commit();
  EXPECT_EQ(readFile(file), "13915030002\r\n");
  EXPECT_EQ(namesInFolder(), std::set<std::string>{"in.txt"});
}

}  // namespace
}  // namespace tarvex::test
