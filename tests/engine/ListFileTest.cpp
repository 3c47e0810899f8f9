// List file writing and the file errors: exact bytes of a save, the four
// error texts with the path as given, locks held through another open file
// description, /dev/full, the line-count guard, and the existence test.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "EngineProbes.h"
#include "TempFolder.h"
#include "engine/EngineError.h"
#include "engine/KeptLines.h"
#include "engine/LineList.h"
#include "engine/ListFile.h"
#include "engine/SegmentSet.h"
#include "tests/support/HeldLock.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

KeptLines keptOf(const Lines& lines) {
  KeptLines kept;
  for (const std::string& l : lines) kept.append(l);
  return kept;
}

class ListFile : public TempFolder {};

TEST_F(ListFile, SaveWritesCrLfAfterEveryEntry) {
  const std::string out = path("out.txt");
  keptOf({"1", "", "2"}).save(out);
  EXPECT_EQ(readFile(out), std::string("1\r\n\r\n2\r\n", 8));

  keptOf({" 13 \t", "\xb2\xe2"}).save(out);
  EXPECT_EQ(readFile(out), " 13 \t\r\n\xb2\xe2\r\n");
}

TEST_F(ListFile, SavingAnEmptyListMakesAnEmptyFileThatReplacesTheOldOne) {
  const std::string out = writeFile("out.txt", "earlier content\r\nmore\r\n");
  KeptLines().save(out);
  EXPECT_EQ(readFile(out), "");

  const std::string fresh = path("fresh.txt");
  KeptLines().save(fresh);
  EXPECT_TRUE(fileExists(fresh));
  EXPECT_EQ(readFile(fresh), "");
}

TEST_F(ListFile, SaveTruncatesALongerEarlierFile) {
  const std::string out = writeFile("out.txt", std::string(5000, 'x'));
  keptOf({"1"}).save(out);
  EXPECT_EQ(readFile(out), "1\r\n");
}

TEST_F(ListFile, SavedFileLoadsBackTheSameEntries) {
  const Lines lines = {"13815030001", "", " a\tb ", "\x7f"};
  const std::string out = path("out.txt");
  keptOf(lines).save(out);
  LineList list;
  list.load(out);
  EXPECT_EQ(linesOf(list), lines);
}

// --- load errors ------------------------------------------------------------

TEST_F(ListFile, LoadOfAFileThatCannotBeOpenedFailsAndKeepsTheList) {
  const std::string good = writeFile("good.txt", "1381503\r\n1391503\r\n");
  struct Case {
    const char* name;
    std::string path;
  };
  std::filesystem::create_directory(path("folder"));
  const std::vector<Case> cases = {
      {"missing file", path("missing.txt")},
      {"missing, path kept as given", folder_.string() + "/./folder/../missing.txt"},
      {"directory", path("folder")},
      {"directory with trailing slash", path("folder") + "/"},
      {"empty path", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineList numbers;
    numbers.load(good);
    EXPECT_EQ(errorOf([&] { numbers.load(c.path); }), "Cannot open file " + c.path);
    ASSERT_EQ(numbers.count(), 2);
    EXPECT_EQ(numbers.entry(1), "1391503");

    SegmentSet segments{TextOrder(std::locale::classic())};
    segments.load(good);
    EXPECT_EQ(errorOf([&] { segments.load(c.path); }), "Cannot open file " + c.path);
    EXPECT_EQ(segments.entries(), (Lines{"1381503", "1391503"}));
  }
}

TEST_F(ListFile, LoadOfAFileHeldByAWriterFails) {
  const std::string good = writeFile("good.txt", "1\r\n");
  const std::string held = writeFile("held.txt", "2\r\n3\r\n");
  HeldLock writer(held, F_WRLCK);
  ASSERT_TRUE(writer.locked());

  LineList numbers;
  numbers.load(good);
  EXPECT_EQ(errorOf([&] { numbers.load(held); }), "Cannot open file " + held);
  EXPECT_EQ(numbers.count(), 1);

  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.load(good);
  EXPECT_EQ(errorOf([&] { segments.load(held); }), "Cannot open file " + held);
  EXPECT_EQ(segments.entries(), Lines{"1"});
}

TEST_F(ListFile, LoadOfAFileHeldByAReaderSucceeds) {
  const std::string shared = writeFile("shared.txt", "2\r\n3\r\n");
  HeldLock reader(shared, F_RDLCK);
  ASSERT_TRUE(reader.locked());
  LineList numbers;
  numbers.load(shared);
  EXPECT_EQ(numbers.count(), 2);
}

TEST_F(ListFile, ReadWholeFileNamesThePathExactly) {
  EXPECT_EQ(errorOf([&] { (void)readWholeFile("no/such/file.txt", 1); }),
            "Cannot open file no/such/file.txt");
}

// --- save errors ------------------------------------------------------------

TEST_F(ListFile, SaveThatCannotCreateTheFileFails) {
  std::filesystem::create_directory(path("folder"));
  const std::vector<std::string> paths = {
      path("no-such-folder/out.txt"),
      folder_.string() + "/no-such-folder/../out.txt",
      path("folder"),
      "",
  };
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    EXPECT_EQ(errorOf([&] { keptOf({"1"}).save(p); }), "Cannot create file " + p);
  }
  EXPECT_FALSE(std::filesystem::exists(path("no-such-folder")));
}

TEST_F(ListFile, SaveOfAFileHeldByAnotherOpenFailsAndLeavesItAlone) {
  for (const short type : {F_WRLCK, F_RDLCK}) {
    SCOPED_TRACE(type == F_WRLCK ? "held by a writer" : "held by a reader");
    const std::string held = writeFile("held.txt", "old\r\ncontent\r\n");
    {
      HeldLock other(held, type);
      ASSERT_TRUE(other.locked());
      EXPECT_EQ(errorOf([&] { keptOf({"1"}).save(held); }), "Cannot create file " + held);
      EXPECT_EQ(errorOf([&] { KeptLines().save(held); }), "Cannot create file " + held);
      EXPECT_EQ(readFile(held), "old\r\ncontent\r\n");
    }
    // Once the other open is gone the same save works.
    keptOf({"1"}).save(held);
    EXPECT_EQ(readFile(held), "1\r\n");
  }
}

TEST_F(ListFile, SaveToAFullDeviceIsAStreamWriteError) {
  if (!fileExists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
  EXPECT_EQ(errorOf([] { keptOf({"13815030001"}).save("/dev/full"); }), "Stream write error");
  EXPECT_EQ(errorOf([] { writeWholeFile("/dev/full", "x", 1); }), "Stream write error");
}

// --- the line-count guard ----------------------------------------------------

TEST_F(ListFile, TooManyLinesIsRefusedAndKeepsTheList) {
  const std::string good = writeFile("good.txt", "9\r\n");
  struct Case {
    std::string bytes;
    std::int64_t maxLines;
    std::int32_t loadedCount;  // -1: refused
  };
  const std::vector<Case> cases = {
      {"1\r\n2\r\n3\r\n", 3, 3},
      {"1\r\n2\r\n3", 3, 3},
      {"1\r\n2\r\n3\r\n4", 3, -1},
      {"1\r\n2\r\n3\r\n\r\n", 3, -1},
      {"\r\n\r\n", 2, 2},
      {"\r\n\r\n\r\n", 2, -1},
      {"1\n\r2", 2, -1},
      {std::string("1\r\n2\r\n\0" "3\r\n4\r\n", 13), 2, 2},
      {"", 0, 0},
      {"1", 0, -1},
      {"1\r\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.bytes) + " with at most " + std::to_string(c.maxLines));
    const std::string p = writeFile("lines.txt", c.bytes);
    const std::string refusal = EngineError::tooManyLines(p, c.maxLines).what();

    LineList numbers;
    numbers.load(good);
    SegmentSet segments{TextOrder(std::locale::classic())};
    segments.load(good);
    if (c.loadedCount < 0) {
      EXPECT_EQ(errorOf([&] { numbers.load(p, c.maxLines); }), refusal);
      EXPECT_EQ(errorOf([&] { segments.load(p, c.maxLines); }), refusal);
      ASSERT_EQ(numbers.count(), 1);
      EXPECT_EQ(numbers.entry(0), "9");
      EXPECT_EQ(segments.entries(), Lines{"9"});
    } else {
      EXPECT_EQ(errorOf([&] { numbers.load(p, c.maxLines); }), "");
      EXPECT_EQ(numbers.count(), c.loadedCount);
      EXPECT_EQ(errorOf([&] { segments.load(p, c.maxLines); }), "");
      EXPECT_LE(segments.count(), c.loadedCount);
    }
  }
  // The refusal names the file, so the user knows which one.
  EXPECT_NE(std::string(EngineError::tooManyLines("x/y.txt", 3).what()).find("x/y.txt"), std::string::npos);
}

// --- fileExists ---------------------------------------------------------------

TEST_F(ListFile, FileExistsOnlyForFiles) {
  std::filesystem::create_directory(path("folder"));
  const std::string file = writeFile("file.txt", "1\r\n");
  const std::string empty = writeFile("empty.txt", "");
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {"", false},
      {path("folder"), false},
      {path("folder") + "/", false},
      {file, true},
      {empty, true},
      {path("missing.txt"), false},
      {path("folder/missing.txt"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(c.path), c.exists) << "path: " << c.path;
}

}  // namespace
}  // namespace tarvex::test
