// List file writing: exact bytes of a save, what a save replaces (bits,
// links, devices, FIFOs), a save whose folder goes away and a save killed
// halfway; a load beside a reader's lock, the line-count guard, and the
// existence and identity tests. The refused loads and saves are tables in BadInputTest.cpp.

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineProbes.h"
#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/files/ListFile.h"
#include "engine/lists/SegmentSet.h"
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

// --- sharing ----------------------------------------------------------------

TEST_F(ListFile, LoadOfAFileHeldByAReaderSucceeds) {
  const std::string shared = writeFile("shared.txt", "2\r\n3\r\n");
  HeldLock reader(shared, F_RDLCK);
  ASSERT_TRUE(reader.locked());
  LineList numbers;
  numbers.load(shared);
  EXPECT_EQ(numbers.count(), 2);
}

// --- replacing the target --------------------------------------------------------

// Another program removes the output's folder while the result is written:
// the save fails (it never reports a file that is not there) and brings
// neither the folder nor a file back.
TEST_F(ListFile, SaveWhoseFolderIsRemovedMeanwhileFails) {
  for (const bool targetExisted : {false, true}) {
    SCOPED_TRACE(targetExisted ? "over an existing file" : "a new file");
    const std::string folder = path("going");
    std::filesystem::create_directory(pathOf(folder));
    const std::string target = folder + "/out.txt";
    if (targetExisted) writeFile("going/out.txt", "earlier\r\n");
    struct FolderRemover : FileEnv {
      std::string folder;
      void beforeReplacing(const std::string&) override { std::filesystem::remove_all(pathOf(folder)); }
    } remover;
    remover.folder = folder;
    const std::string error = errorAndCauseOf([&] { keptOf({"13815030001"}).save(target, remover); });
    EXPECT_EQ(error, "Stream write error [NotFound]");
    EXPECT_FALSE(std::filesystem::exists(pathOf(folder)));
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
  }
}

// Permission bits, links, FIFOs, devices and killing a child are POSIX's;
// the Windows build leaves these tests out.
#ifndef _WIN32

// What a save leaves behind when it works: the target's name, permission
// bits and links stay, the content is new, and nothing else is in the folder.
class SaveReplaces;
struct ReplaceRow {
  const char* name;
  // Makes the files and returns the path the save is given.
  std::string (*setUp)(SaveReplaces& test);
  // The final file's mode, 0 for a new file (0666 less the umask).
  mode_t mode;
};

void PrintTo(const ReplaceRow& row, std::ostream* os) { *os << row.name; }

class SaveReplaces : public ListFile, public ::testing::WithParamInterface<ReplaceRow> {
 public:
  std::string at(const std::string& name) const { return path(name); }
  std::string make(const std::string& name, mode_t mode) {
    const std::string p = writeFile(name, "old content\r\n");
    ::chmod(p.c_str(), mode);
    return p;
  }
  std::string link(const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(target, at(name));
    return at(name);
  }
};

TEST_P(SaveReplaces, TheFileItNamesKeepingBitsAndLinks) {
  const ReplaceRow& row = GetParam();
  const std::string given = row.setUp(*this);
  std::set<std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) before.insert(e.path().string());
  const std::filesystem::file_status givenStatus = std::filesystem::symlink_status(given);

  keptOf({"1", "2"}).save(given);

  EXPECT_EQ(readFile(given), "1\r\n2\r\n");
  const std::string real = std::filesystem::canonical(given).string();
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  mode_t expectedMode = row.mode;
  if (expectedMode == 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    expectedMode = 0666 & ~mask;
  }
  EXPECT_EQ(st.st_mode & 07777, expectedMode);
  // A link stays a link, to the same place.
  EXPECT_EQ(std::filesystem::symlink_status(given).type(),
            givenStatus.type() == std::filesystem::file_type::not_found ? std::filesystem::file_type::regular
                                                                         : givenStatus.type());
  std::set<std::string> after;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) after.insert(e.path().string());
  before.insert(real);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveReplaces,
    ::testing::Values(
        ReplaceRow{"NewFile", [](SaveReplaces& s) { return s.at("new.txt"); }, 0},
        ReplaceRow{"OrdinaryFile", [](SaveReplaces& s) { return s.make("out.txt", 0644); }, 0644},
        ReplaceRow{"PrivateFileStaysPrivate",
                   [](SaveReplaces& s) { return s.make("out.txt", 0600); }, 0600},
        ReplaceRow{"GroupWritableStaysSo",
                   [](SaveReplaces& s) { return s.make("out.txt", 0664); }, 0664},
        ReplaceRow{"SymbolicLink",
                   [](SaveReplaces& s) {
                     s.make("real.txt", 0640);
                     return s.link("real.txt", "link.txt");
                   },
                   0640},
        ReplaceRow{"LinkIntoAnotherFolderThroughALink",
                   [](SaveReplaces& s) {
                     std::filesystem::create_directory(s.at("sub"));
                     s.make("sub/real.txt", 0600);
                     s.link("real.txt", "sub/inner link.txt");
                     return s.link("sub/inner link.txt", "outer link.txt");
                   },
                   0600},
        ReplaceRow{"DanglingLinkCreatesItsFile",
                   [](SaveReplaces& s) { return s.link("not yet.txt", "link.txt"); }, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A target that is no regular file is written directly and stays what it is.
TEST_F(ListFile, SaveWritesDevicesAndFifosDirectly) {
  keptOf({"1"}).save("/dev/null");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  keptOf({"1", "2"}).save(fifo);
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 6);
  EXPECT_EQ(std::string(got), "1\r\n2\r\n");
  // A reader that goes away halfway: the save fails instead of ending the
  // program with SIGPIPE.
  ::close(reader);
  const int leaving = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leaving, 0);
  // More than the FIFO holds, so the writer is still at it when the reader
  // leaves as soon as the first bytes arrive.
  KeptLines more;
  for (int i = 0; i < 100'000; ++i) more.append("13815030001");
  std::thread goesAway([leaving] {
    pollfd arrived{leaving, POLLIN, 0};
    ::poll(&arrived, 1, 20'000);
    ::close(leaving);
  });
  EXPECT_EQ(errorOf([&] { more.save(fifo); }), "Stream write error");
  goesAway.join();
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// A report read by people starts with the UTF-8 mark, replacing what was
// there; one sent into a pipe (standard output) has none.
TEST_F(ListFile, ReportStartsWithTheUtf8MarkExceptInAPipe) {
  const std::string file = path("places.txt");
  writeReportFile(file, "earlier, longer text\r\n");
  writeReportFile(file, "江苏省\t2\r\n");
  EXPECT_EQ(readFile(file), "\xEF\xBB\xBF江苏省\t2\r\n");

  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  writeReportFile(fifo, "江苏省\r\n");
  char got[32] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 11);
  EXPECT_EQ(std::string(got), "江苏省\r\n");
  ::close(reader);
}

// A save killed halfway (the program crashed, the machine lost power) leaves
// the old file whole. Killed after different delays so that some land in the
// middle of the write.
TEST_F(ListFile, SaveKilledHalfwayLeavesTheOldFileWhole) {
  KeptLines big;
  for (int i = 0; i < 3'000'000; ++i) big.append("13815030" + std::to_string(100 + i % 900));
  const std::string old = std::string(100'000, 'o') + "\r\n";
  const std::string target = path("out.txt");
  for (const int delayMs : {0, 1, 3, 10, 30}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    writeFile("out.txt", old);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      ::alarm(60);
      (void)!::write(ready[1], "s", 1);
      try {
        big.save(target);
      } catch (...) {
      }
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    int status;
    ::waitpid(child, &status, 0);
    const std::string now = readFile(target);
    EXPECT_TRUE(now == old || now == big.bytes()) << "the target holds " << now.size() << " bytes";
  }
}
#endif  // _WIN32

// --- the line-count guard ----------------------------------------------------

TEST_F(ListFile, TooManyLinesIsRefusedAndEmptiesTheList) {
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
      {"1\r\n2\r\n3\r\n4\r\n", 3, -1},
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
      // Only reading tells, and the old list is gone by then: it is left empty.
      EXPECT_EQ(errorOf([&] { numbers.load(p, c.maxLines); }), refusal);
      EXPECT_EQ(errorOf([&] { segments.load(p, c.maxLines); }), refusal);
      EXPECT_EQ(numbers.count(), 0);
      EXPECT_EQ(segments.count(), 0);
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

// --- sameFile -----------------------------------------------------------------

// Paths are names in the test folder ("" stays ""). The folder holds
// file.txt, its copy copy.txt, a hard link hard.txt to it, the folder sub,
// and where the system makes them the symbolic links link.txt (to
// file.txt), chain.txt (to link.txt) and dangling.txt (to new.txt, which
// does not exist).
struct SameFileRow {
  const char* name;
  const char* a;
  const char* b;
  bool same;
  bool sameOnWindows;  // names differing in case only
  bool needsSymbolicLinks;
};

void PrintTo(const SameFileRow& row, std::ostream* os) { *os << row.name; }

class SameFilePaths : public ListFile, public ::testing::WithParamInterface<SameFileRow> {};

TEST_P(SameFilePaths, AreTheFileASaveWouldWrite) {
  const SameFileRow& row = GetParam();
  const std::string file = writeFile("file.txt", "13815030001\r\n");
  writeFile("copy.txt", "13815030001\r\n");
  std::filesystem::create_directory(pathOf(path("sub")));
  std::filesystem::create_hard_link(pathOf(file), pathOf(path("hard.txt")));
  if (row.needsSymbolicLinks) {
    try {
      std::filesystem::create_symlink("file.txt", pathOf(path("link.txt")));
      std::filesystem::create_symlink("link.txt", pathOf(path("chain.txt")));
      std::filesystem::create_symlink("new.txt", pathOf(path("dangling.txt")));
    } catch (const std::filesystem::filesystem_error& e) {
      GTEST_SKIP() << "no symbolic links here: " << e.what();
    }
  }
  const auto at = [this](const char* name) { return *name == '\0' ? std::string() : path(name); };
#ifdef _WIN32
  const bool expected = row.sameOnWindows;
#else
  const bool expected = row.same;
#endif
  EXPECT_EQ(sameFile(at(row.a), at(row.b)), expected) << at(row.a) << " and " << at(row.b);
  EXPECT_EQ(sameFile(at(row.b), at(row.a)), expected) << "the other way round";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameFilePaths,
    ::testing::Values(
        // An existing file: by identity, whatever the spelling.
        SameFileRow{"SamePath", "file.txt", "file.txt", true, true, false},
        SameFileRow{"DotSegment", "file.txt", "./file.txt", true, true, false},
        SameFileRow{"ThroughAFolderAndBack", "file.txt", "sub/../file.txt", true, true, false},
        SameFileRow{"HardLink", "file.txt", "hard.txt", true, true, false},
        SameFileRow{"SymbolicLink", "link.txt", "file.txt", true, true, true},
        SameFileRow{"ChainOfLinksAndHardLink", "chain.txt", "hard.txt", true, true, true},
        SameFileRow{"ACopyIsAnotherFile", "file.txt", "copy.txt", false, false, false},
        SameFileRow{"OtherCase", "file.txt", "FILE.TXT", false, true, false},
        SameFileRow{"AFileAndNoFile", "file.txt", "new.txt", false, false, false},
        SameFileRow{"AFileAndAFolder", "file.txt", "sub", false, false, false},
        // No file yet: the same name in the same folder.
        SameFileRow{"NewSameName", "new.txt", "new.txt", true, true, false},
        SameFileRow{"NewThroughAFolderAndBack", "new.txt", "sub/../new.txt", true, true, false},
        SameFileRow{"NewOtherName", "new.txt", "new2.txt", false, false, false},
        SameFileRow{"NewSameNameInAnotherFolder", "new.txt", "sub/new.txt", false, false, false},
        SameFileRow{"NewOtherCase", "new.txt", "NEW.TXT", false, true, false},
        SameFileRow{"DanglingLinkAndTheFileItWouldMake", "dangling.txt", "new.txt", true, true, true},
        SameFileRow{"NoFolderSameSpelling", "none/new.txt", "none/new.txt", true, true, false},
        SameFileRow{"NoFolderOtherFolder", "none/new.txt", "none2/new.txt", false, false, false},
        SameFileRow{"EmptyPaths", "", "", false, false, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
