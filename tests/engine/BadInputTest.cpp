// What a user can throw at the engine, row by row: what the caller sees (the
// error text) and that what the user already had stays as it was. Each test
// starts from a finished run (lists loaded, an earlier output file written)
// and ends by running again, so "as it was" also means "still usable".

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "EngineProbes.h"
#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/filter/FilterRun.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/LineList.h"
#include "engine/files/ListFile.h"
#include "engine/lists/SegmentSet.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/HeldLock.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

// Four entries with one of each interesting shape: a match, a number outside the segments, a match
// padded with a blank and a tab, and a repeat of the first. The final line end adds no fifth
// entry.
const std::string kNumbers = "13815030001\r\n13700000000\r\n 13915030002\t\r\n13815030001\r\n";
// The list holds the lines raw, padding and repeat included. Trimming belongs to the run, so the
// blank and the tab show up here but not in kResult.
const Lines kNumberLines = {"13815030001", "13700000000", " 13915030002\t", "13815030001"};
// Sorted order. SetUp writes the segment file the other way round, so comparing with entries()
// also checks the sorting.
const Lines kSegments = {"1381503", "1391503"};
// The result follows the order of the input: 13700000000 drops out because its prefix 1370000 is
// no segment, 13915030002 is written without its padding, and the repeated number is written
// twice.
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
    // A fatal failure in SetUp keeps the test body from running, so each body can rely on loaded
    // lists and a correct earlier file.
    ASSERT_EQ(readFile(earlierOutput), kResult);
  }

  // Every run shares the same kept and processed, so a run has to replace what the one before left
  // in them. Nothing in this fixture sets stop, so these runs go to the end of the list.
  void run(const std::string& output) { runFilter(numbers, segments, kept, output, processed, CancelToken(stop)); }

  // The lists and the earlier output as the good run left them, and a new
  // run over them still writes the same result.
  void expectSessionAsItWas() {
    // The state is compared before the new run, so what that run does cannot hide a change.
    EXPECT_EQ(linesOf(numbers), kNumberLines);
    EXPECT_EQ(segments.entries(), kSegments);
    EXPECT_EQ(readFile(earlierOutput), kResult);
    // This leaves a new file in the test's folder, so a test that compares folderContent() must do
    // so before it calls expectSessionAsItWas.
    const std::string again = path("again.txt");
    run(again);
    EXPECT_EQ(readFile(again), kResult);
  }

  // The names in the test's folder, folders included.
  std::set<std::string> folderContent() const {
    std::set<std::string> names;
    // The walk goes into subfolders, so a temporary file left beside "closed/out.txt" would show
    // up as an extra name. A folder that cannot be opened is passed over instead of throwing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             folder_, std::filesystem::directory_options::skip_permission_denied)) {
      // Works on the path text alone, so the entry itself is not opened or resolved. That matters
      // for the FIFO rows.
      names.insert(entry.path().lexically_relative(folder_).string());
    }
    return names;
  }

  LineList numbers;
  // The classic locale keeps the order of the entries, and so the comparison with kSegments,
  // independent of the machine's language settings.
  SegmentSet segments{TextOrder(std::locale::classic())};
  KeptLines kept;
  std::atomic<std::int32_t> processed{0};
  std::atomic<bool> stop{false};
  std::string numbersPath;
  std::string segmentsPath;
  std::string earlierOutput;
};

// --- a list file that cannot be loaded ----------------------------------------

// Each load runs in a child process with a watchdog, so a load that blocks
// (on a FIFO without a writer) fails the row instead of hanging the tests.
enum class BadListFile {
  Missing, MissingPathKeptAsGiven, EmptyPath, Directory, DirectoryWithSlash, NoReadPermission,
  HeldByWriterLock, HeldByFlock, HeldByProcessLock, FifoWithoutWriter, FifoWithWriter, Device, Socket,
};
// Picks the list to load in RefusedLoad and the input file to overwrite in OutputReplacesAnInput.
enum class Which { Numbers, Segments };

struct RefusedLoadRow {
  const char* name;
  BadListFile file;
  // The name causeName gives for the error's cause, compared as the part in square brackets.
  const char* cause;
};

// GoogleTest finds this by its name and uses it to show the row in failure messages, in place of a
// dump of the struct's bytes.
void PrintTo(const RefusedLoadRow& row, std::ostream* os) { *os << row.name; }

// The parameter pairs a row with a list, so the 13 rows make 26 tests.
class RefusedLoad : public BadInput,
                    public ::testing::WithParamInterface<std::tuple<RefusedLoadRow, Which>> {};

TEST_P(RefusedLoad, SaysWhyAndKeepsTheList) {
  const auto& [row, which] = GetParam();
  std::string p;
  // Both lock holders are optional so that only the rows that need one create it, and so that
  // reset() can end the lock at a chosen point before the test is over.
  std::optional<HeldLock> writer;
  std::optional<LockingProcess> otherProgram;
  // A descriptor to keep open during the load, or -1 for none. The socket row uses it too.
  int fifoEnd = -1;
  switch (row.file) {
    case BadListFile::Missing: p = path("gone.txt"); break;
    case BadListFile::MissingPathKeptAsGiven:
      std::filesystem::create_directory(path("folder"));
      // "folder" exists, so the path resolves and only the last name is missing. The message must
      // repeat this text as it is, with "/./" and ".." still in it; a tidied path would fail the
      // comparison.
      p = folder_.string() + "/./folder/../missing.txt";
      break;
    // p stays empty, so the expected text has two spaces in a row: "Cannot open file  [NotFound]".
    case BadListFile::EmptyPath: break;
    case BadListFile::Directory:
    case BadListFile::DirectoryWithSlash:
      p = path("a folder");
      std::filesystem::create_directory(p);
      if (row.file == BadListFile::DirectoryWithSlash) p += "/";
      break;
    case BadListFile::NoReadPermission:
      if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
      p = writeFile("secret.txt", "13600000000\r\n");
      std::filesystem::permissions(p, std::filesystem::perms::none);
      break;
    case BadListFile::HeldByWriterLock:
      p = writeFile("busy.txt", "13600000000\r\n");
      // Taken before the child starts and released only after its outcome is compared, so the file
      // is held for the whole load.
      writer.emplace(p);
      ASSERT_TRUE(writer->locked());
      break;
    case BadListFile::HeldByFlock:
    case BadListFile::HeldByProcessLock:
      p = writeFile("busy.txt", "13600000000\r\n");
      // The last argument asks for an exclusive lock; RefusedSave passes false there for its
      // shared flock row.
      otherProgram.emplace(p, row.file == BadListFile::HeldByFlock ? LockingProcess::Flock
                                                                   : LockingProcess::ProcessLock,
                           true);
      ASSERT_TRUE(otherProgram->locked());
      break;
    case BadListFile::FifoWithoutWriter:
    case BadListFile::FifoWithWriter:
      p = path("pipe");
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
      if (row.file == BadListFile::FifoWithWriter) {
        // Open for both ends: the FIFO has a writer that never ends it.
        fifoEnd = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(fifoEnd, 0);
        // Eleven digits and the line end make 13 bytes. A load that treated the pipe as a list
        // would get one good line and then wait for more, as the open write end keeps the pipe
        // from ending.
        ASSERT_EQ(::write(fifoEnd, "13600000000\r\n", 13), 13);
      }
      break;
    // Reading this device would go on forever, so the refusal has to come from the kind of file
    // and not from its content.
    case BadListFile::Device: p = "/dev/zero"; break;
    case BadListFile::Socket: {
      p = path("socket");
      const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(s, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path is a small fixed array. The strict comparison leaves room for the terminating
      // zero, which the copy below includes through size() + 1.
      ASSERT_LT(p.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
      // Binding is what creates the socket's entry in the folder, so the load finds something at
      // p.
      ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      // Handed over so that the close after the load covers the socket as well.
      fifoEnd = s;
      break;
    }
  }
  // which is a structured binding, and before C++20 a lambda cannot capture one by its name alone,
  // so it is copied into a capture of the same name.
  const std::string outcome = inChild([&, which = which] {
    std::string error;
    bool listKept;
    if (which == Which::Numbers) {
      error = errorAndCauseOf([&] { numbers.load(p); });
      listKept = linesOf(numbers) == kNumberLines;
    } else {
      error = errorAndCauseOf([&] { segments.load(p); });
      listKept = segments.entries() == kSegments;
    }
    // The child works on its own copy of the lists, so what the load did to them can be seen only
    // there. The verdict therefore travels back inside the returned text.
    return error + (listKept ? ", list kept" : ", list changed");
  });
  // A load that threw nothing would return an empty error and fail here too, since the outcome
  // would be just ", list kept".
  EXPECT_EQ(outcome, "Cannot open file " + p + " [" + row.cause + "], list kept");
  if (fifoEnd >= 0) ::close(fifoEnd);
  writer.reset();
  otherProgram.reset();
  expectSessionAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedLoad,
    ::testing::Combine(
        ::testing::Values(RefusedLoadRow{"Missing", BadListFile::Missing, "NotFound"},
                          RefusedLoadRow{"MissingPathKeptAsGiven", BadListFile::MissingPathKeptAsGiven, "NotFound"},
                          RefusedLoadRow{"EmptyPath", BadListFile::EmptyPath, "NotFound"},
                          RefusedLoadRow{"Directory", BadListFile::Directory, "NotRegularFile"},
                          RefusedLoadRow{"DirectoryWithSlash", BadListFile::DirectoryWithSlash, "NotRegularFile"},
                          RefusedLoadRow{"NoReadPermission", BadListFile::NoReadPermission, "AccessDenied"},
                          RefusedLoadRow{"HeldByAWriterLock", BadListFile::HeldByWriterLock, "HeldByOther"},
                          RefusedLoadRow{"HeldWithFlockByAnotherProgram", BadListFile::HeldByFlock, "HeldByOther"},
                          RefusedLoadRow{"HeldWithAProcessLockByAnotherProgram", BadListFile::HeldByProcessLock,
                                         "HeldByOther"},
                          RefusedLoadRow{"FifoWithoutAWriter", BadListFile::FifoWithoutWriter, "NotRegularFile"},
                          RefusedLoadRow{"FifoWithAWriter", BadListFile::FifoWithWriter, "NotRegularFile"},
                          RefusedLoadRow{"EndlessDevice", BadListFile::Device, "NotRegularFile"},
                          RefusedLoadRow{"Socket", BadListFile::Socket, "NotRegularFile"}),
        ::testing::Values(Which::Numbers, Which::Segments)),
    [](const auto& paramInfo) {
      // The list's name goes first, as in NumbersMissing and SegmentsMissing. Without it both
      // tests of a row would have the same name, which GoogleTest does not accept.
      return std::string(std::get<1>(paramInfo.param) == Which::Numbers ? "Numbers" : "Segments") +
             std::get<0>(paramInfo.param).name;
    });

// --- an output file that cannot be written ------------------------------------

enum class BadOutput {
  FolderMissing, MissingFolderThenDotDot, EmptyPath, ADirectory, NoWritePermission, FolderNotWritable,
  HeldByWriterLock, HeldByReaderLock, HeldByFlock, HeldBySharedFlock, HeldByProcessLock,
  FifoWithoutReader, FullDevice, DiskFullOverOtherData,
};

struct RefusedSaveRow {
  const char* name;
  BadOutput output;
  const char* cause;
};

void PrintTo(const RefusedSaveRow& row, std::ostream* os) { *os << row.name; }

// One list of rows is enough here, because the lists are the same in each row and only the output
// path differs.
class RefusedSave : public BadInput, public ::testing::WithParamInterface<RefusedSaveRow> {};

// The run examines every number, keeps its result for a retry, and leaves
// any file that was already there byte for byte as it was, with no
// temporary file beside it. Each run goes in a child process (with a
// watchdog, and for the file-size limit that stands in for a full disk).
TEST_P(RefusedSave, SaysWhyAndKeepsTheResult) {
  const RefusedSaveRow& row = GetParam();
  std::string output;
  std::string expected;
  std::optional<HeldLock> writer;
  std::optional<LockingProcess> otherProgram;
  // 0 means that the child sets no limit.
  std::uint64_t fileSizeLimit = 0;
  // 2018 bytes against the 39 of kResult. A save that wrote over the start of the old file, or cut
  // it short, would leave content that differs from this.
  const std::string otherData = "someone else's\r\n" + std::string(2000, 'x') + "\r\n";
  // Writes the old file and also points output at it, so a row that calls this needs no path of
  // its own.
  const auto existing = [&](const char* name) { output = writeFile(name, otherData); };
  switch (row.output) {
    case BadOutput::FolderMissing: output = path("no such folder/out.txt"); break;
    // The system looks up "no such folder" before it applies "..", so the path is not found.
    // Shortening the text first would give out.txt in the test's folder, and the save would
    // wrongly succeed.
    case BadOutput::MissingFolderThenDotDot: output = folder_.string() + "/no such folder/../out.txt"; break;
    case BadOutput::EmptyPath: break;
    case BadOutput::ADirectory:
      output = path("folder");
      std::filesystem::create_directory(output);
      break;
    case BadOutput::NoWritePermission:
      if (::geteuid() == 0) GTEST_SKIP() << "root writes every file";
      existing("read-only.txt");
      // The folder stays writable, so replacing the file by a rename would be allowed. The refusal
      // has to come from the file's own permissions.
      std::filesystem::permissions(output, std::filesystem::perms::owner_read);
      break;
    case BadOutput::FolderNotWritable:
      if (::geteuid() == 0) GTEST_SKIP() << "root writes in every folder";
      std::filesystem::create_directory(path("closed"));
      existing("closed/out.txt");
      // Read and execute without write: the file inside can still be listed and read for the
      // checks below, but no name can be added to or removed from the folder. The file has to be
      // written before this line.
      std::filesystem::permissions(path("closed"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      break;
    case BadOutput::HeldByWriterLock:
    case BadOutput::HeldByReaderLock:
      existing("open elsewhere.txt");
      // A reader lock has to stop the save too, because the other program would see its file
      // change while reading.
      writer.emplace(output, row.output == BadOutput::HeldByWriterLock ? F_WRLCK : F_RDLCK);
      ASSERT_TRUE(writer->locked());
      break;
    case BadOutput::HeldByFlock:
    case BadOutput::HeldBySharedFlock:
    case BadOutput::HeldByProcessLock:
      existing("open elsewhere.txt");
      otherProgram.emplace(output,
                           row.output == BadOutput::HeldByProcessLock ? LockingProcess::ProcessLock
                                                                      : LockingProcess::Flock,
                           row.output != BadOutput::HeldBySharedFlock);
      ASSERT_TRUE(otherProgram->locked());
      break;
    case BadOutput::FifoWithoutReader:
      output = path("pipe");
      // A plain open for writing would wait here until a reader came, so the watchdog matters in
      // this row as well.
      ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
      break;
    case BadOutput::FullDevice:
      if (!fileExists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
      // This device can be opened, but each write to it fails for lack of space. That is why its
      // row expects a write error and not a create error.
      output = "/dev/full";
      break;
    case BadOutput::DiskFullOverOtherData:
      existing("out.txt");
      fileSizeLimit = 10;  // the result needs more, the old file holds more
      break;
  }
  // Built after the switch because it contains the final path. The two full-disk rows fail while
  // writing, and that text names no path; the others fail on the target itself and repeat output
  // as given.
  expected = std::string(row.output == BadOutput::FullDevice || row.output == BadOutput::DiskFullOverOtherData
                             ? "Stream write error"
                             : "Cannot create file " + output) +
             " [" + row.cause + "]";
  // Taken once the row's own files exist, so a difference later can come only from the save.
  const std::set<std::string> before = folderContent();

  const std::string outcome = inChild([&] {
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error code instead and the engine can report it.
    if (fileSizeLimit != 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Sets the soft and the hard limit. Both apply to the child alone, so the test process can
      // still write its later files in full.
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The run in SetUp left this same result in kept. Without the clear, "result kept" would be
    // true even if the refused run had kept nothing.
    kept.clear();
    const std::string error = errorAndCauseOf([&] { run(output); });
    // Read in the child, since the run changed only the child's copies of processed and kept.
    return error + ", " + std::to_string(processed.load()) + " examined, " +
           (kept.bytes() == kResult ? "result kept" : "result lost");
  });
  EXPECT_EQ(outcome, expected + ", 4 examined, result kept");
  // Has to come before the runs below, which add again.txt to the folder.
  EXPECT_EQ(folderContent(), before);
  // The device and the FIFO are left out because reading them would not end or would wait. The
  // check for a regular file skips the rows whose path is missing or a folder.
  if (row.output != BadOutput::FullDevice && row.output != BadOutput::FifoWithoutReader &&
      std::filesystem::is_regular_file(output)) {
    // Compared as a bool so that a failure prints the size and not two thousand characters.
    EXPECT_TRUE(readFile(output) == otherData) << "the file now holds " << readFile(output).size() << " bytes";
  }
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  if (std::filesystem::exists(path("closed"))) {
    // Without write permission on the folder its file could not be deleted, so it is given back
    // before the test's folder is cleaned up.
    std::filesystem::permissions(path("closed"), std::filesystem::perms::owner_all);
  }
  // Once the other program lets go, the same save works.
  const bool held = writer || otherProgram;
  // held is worked out above because reset() empties both optionals.
  writer.reset();
  otherProgram.reset();
  if (held) {
    // Runs in the test process itself, and this time the old content is replaced by the 39 bytes
    // of kResult.
    run(output);
    EXPECT_EQ(readFile(output), kResult);
  }
  expectSessionAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedSave,
    ::testing::Values(RefusedSaveRow{"FolderDoesNotExist", BadOutput::FolderMissing, "NotFound"},
                      RefusedSaveRow{"MissingFolderThenDotDot", BadOutput::MissingFolderThenDotDot, "NotFound"},
                      RefusedSaveRow{"EmptyPath", BadOutput::EmptyPath, "NotFound"},
                      RefusedSaveRow{"ADirectory", BadOutput::ADirectory, "NotRegularFile"},
                      RefusedSaveRow{"NoWritePermission", BadOutput::NoWritePermission, "AccessDenied"},
                      RefusedSaveRow{"FolderNotWritable", BadOutput::FolderNotWritable, "AccessDenied"},
                      RefusedSaveRow{"HeldByAWriterLock", BadOutput::HeldByWriterLock, "HeldByOther"},
                      RefusedSaveRow{"HeldByAReaderLock", BadOutput::HeldByReaderLock, "HeldByOther"},
                      RefusedSaveRow{"HeldWithFlockByAnotherProgram", BadOutput::HeldByFlock, "HeldByOther"},
                      RefusedSaveRow{"HeldWithASharedFlockByAnotherProgram", BadOutput::HeldBySharedFlock,
                                     "HeldByOther"},
                      RefusedSaveRow{"HeldWithAProcessLockByAnotherProgram", BadOutput::HeldByProcessLock,
                                     "HeldByOther"},
                      RefusedSaveRow{"FifoWithoutAReader", BadOutput::FifoWithoutReader, "NotRegularFile"},
                      RefusedSaveRow{"FullDevice", BadOutput::FullDevice, "DiskFull"},
                      RefusedSaveRow{"DiskFullOverAFileHoldingOtherData", BadOutput::DiskFullOverOtherData,
                                     "DiskFull"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- odd files that load and run ------------------------------------------------

struct OddFileRow {
  const char* name;
  // The bytes of the file as written to disk, which may include zero bytes.
  std::string numbersFile;
  std::string segmentFile;
  // The entries expected after loading, with padding and control characters still on them; output
  // below has the same lines filtered and trimmed.
  Lines numberLines;
  Lines segmentEntries;
  std::string output;
};

void PrintTo(const OddFileRow& row, std::ostream* os) { *os << row.name; }

class OddFile : public BadInput, public ::testing::WithParamInterface<OddFileRow> {};

TEST_P(OddFile, LoadsByTheLineRulesAndRuns) {
  const OddFileRow& row = GetParam();
  // Loads over the lists from SetUp, so entries left from the earlier load would show in the
  // comparisons.
  numbers.load(writeFile("odd numbers.txt", row.numbersFile));
  segments.load(writeFile("odd segments.txt", row.segmentFile));
  EXPECT_EQ(linesOf(numbers), row.numberLines);
  // Unlike numbers, segments are sorted and repeats fall together: the five blank lines of
  // SegmentFileOfBlankLinesOnly become one empty entry.
  EXPECT_EQ(segments.entries(), row.segmentEntries);
  const std::string output = path("odd out.txt");
  run(output);
  // Blank lines and lines that match nothing count as examined too.
  EXPECT_EQ(processed.load(), numbers.count());
  EXPECT_EQ(visible(readFile(output)), visible(row.output));
}

using namespace std::string_literals;

// The s suffix keeps the bytes after a zero, and the split literals stop an escape from taking in
// the characters after it, as "\0" would with "13". In the first row \r, \r\n, \n and \r each end
// one line, so three empty entries follow the first number. The zero byte ends the list, so
// 13815030009 is not loaded.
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
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- the output replacing an input ---------------------------------------------

struct ReplacedInputRow {
  const char* name;
  // The list file that the run is told to write its result to.
  Which input;
  bool diskFull;  // the save hits a file-size limit halfway
};

void PrintTo(const ReplacedInputRow& row, std::ostream* os) { *os << row.name; }

class OutputReplacesAnInput : public BadInput, public ::testing::WithParamInterface<ReplacedInputRow> {};

// Enough numbers that a run writing while it still read would show it. A
// save that fails leaves the input file as it was.
TEST_P(OutputReplacesAnInput, RunReadsEverythingFirstAndTheFileHoldsTheResult) {
  const ReplacedInputRow& row = GetParam();
  std::string file;
  std::string expected;
  for (int i = 0; i < 200'000; ++i) {
    // The suffix runs from 1000 to 9999, so each number has eleven digits. Every third one starts
    // with a segment; 1371503 is not among them.
    const std::string number = (i % 3 == 0 ? "1381503" : "1371503") + std::to_string(1000 + i % 9000);
    // Every seventh number is padded in the file but not in expected. For i = 0 the file gets "
    // 13815031000\t" and the result 13815031000.
    file += (i % 7 == 0 ? " " + number + "\t" : number) + "\r\n";
    if (i % 3 == 0) expected += number + "\r\n";
  }
  numbersPath = writeFile("numbers.txt", file);
  numbers.load(numbersPath);
  // The segment file is the one SetUp wrote; only the numbers file is replaced by the large one.
  const std::string target = row.input == Which::Numbers ? numbersPath : segmentsPath;
  const std::string before = readFile(target);
  if (row.diskFull) {
    const std::string outcome = inChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      // The result has 66,667 lines of 13 bytes, 866,671 in all, so the limit is reached well
      // before the end.
      const rlimit limit{100'000, 100'000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      return errorAndCauseOf([&] { run(target); });
    });
    EXPECT_EQ(outcome, "Stream write error [DiskFull]");
    // Compared as a bool, since a failure would otherwise print megabytes.
    EXPECT_TRUE(readFile(target) == before);
  } else {
    run(target);
    EXPECT_EQ(processed.load(), 200'000);
    EXPECT_TRUE(readFile(target) == expected);
  }
  // The lists were read from the files, not tied to them: a second run over
  // them gives the same result.
  const std::string again = path("again.txt");
  // In the full-disk rows the first run took place in the child, so this is the test process's
  // first run over the large list.
  run(again);
  EXPECT_TRUE(readFile(again) == expected);
  // Holds even when the segment file on disk now contains the filtered numbers.
  EXPECT_EQ(segments.entries(), kSegments);
}

INSTANTIATE_TEST_SUITE_P(Rows, OutputReplacesAnInput,
                         ::testing::Values(ReplacedInputRow{"NumbersFile", Which::Numbers, false},
                                           ReplacedInputRow{"SegmentFile", Which::Segments, false},
                                           ReplacedInputRow{"NumbersFileOnAFullDisk", Which::Numbers, true},
                                           ReplacedInputRow{"SegmentFileOnAFullDisk", Which::Segments, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// --- long lines --------------------------------------------------------------------

// A line is one entry and is kept whole however long it is. Each row puts a
// line just past a step where a buffer grows: the kept numbers' first two
// growth steps, a huge page, and a read of more than one chunk.
struct LongLineRow {
  const char* name;
  // Length without the line end. It must be at least 8, because the test subtracts 8 from an
  // unsigned value.
  std::size_t length;
};

void PrintTo(const LongLineRow& row, std::ostream* os) { *os << row.name; }

class LongLine : public BadInput, public ::testing::WithParamInterface<LongLineRow> {};

TEST_P(LongLine, IsOneEntryKeptWhole) {
  const std::size_t length = GetParam().length;
  // Seven digits of prefix, length - 8 sevens and a closing 9 add up to length. The 9 differs from
  // the filling, so a lost or shifted end would show.
  std::string line = "1381503" + std::string(length - 8, '7') + "9";
  const std::string file = writeFile("one line.txt", line + "\r\n");
  numbers.load(file);
  // Fatal on failure, because entry(0) below needs an entry to read.
  ASSERT_EQ(numbers.count(), 1);
  EXPECT_TRUE(numbers.entry(0) == line);
  const std::string output = path("out.txt");
  run(output);
  // The run in SetUp had left three lines in kept, so 1 also shows that a run starts it afresh.
  EXPECT_EQ(kept.count(), 1);
  EXPECT_TRUE(readFile(output) == line + "\r\n");
}

// With the two bytes of the line end, 4095 becomes 4097 and 8191 becomes 8193, each one past a
// power of two. The other two lengths are past their step even without the line end.
INSTANTIATE_TEST_SUITE_P(Rows, LongLine,
                         ::testing::Values(LongLineRow{"PastTheFirstKeptBufferStep", 4095},
                                           LongLineRow{"PastTwiceTheKeptBuffer", 8191},
                                           LongLineRow{"PastAHugePage", (std::size_t{2} << 20) + 1},
                                           LongLineRow{"PastOneReadChunk", kReadChunk + 1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
