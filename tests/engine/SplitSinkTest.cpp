// The split's files: each number in its file in input order; the group
// saved whole or not at all (a write refused at any batch, on the sink's
// writer thread too, a file that cannot take its name early or late, the
// split abandoned), the folder's other files never touched and nothing of
// the split's own left behind;
// the open-file and buffer bounds; and the run: every line without a
// segment set, and a stop keeping exactly the examined lines' numbers.

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/files/NumbersStream.h"
#include "engine/split/SplitRun.h"
#include "engine/split/SplitSink.h"
#include "tests/support/TempFolder.h"
#ifndef _WIN32
#include "tests/support/ForkedChild.h"
#endif

namespace tarvex::test {
namespace {

using Listing = std::map<std::string, std::string>;  // name: content, or "<folder>"

// Hands small pieces of numbers to a SplitSink, commits, and compares the whole output folder with
// an expected map from file name to content, so a missing, changed or left-over file shows as a
// difference. SplitFolder supplies that listing, the files present beforehand and the expected
// result. FailingEnv goes into the sink to count writes and renames and refuse a chosen one, while
// a child process under a file-size limit has the system itself refuse. The folder is compared
// after the sink's scope has ended, when its cleanup is over too. The last tests start from a
// numbers file and go through splitNumbers instead.
constexpr SplitFields kCarrier{false, false, true};
// One field more than kCarrier, so the same numbers spread over more names; the bounds test needs
// over fifty files.
constexpr SplitFields kCityCarrier{false, true, true};

KeptLines keptOf(std::initializer_list<const char*> numbers) {
  KeptLines kept;
  for (const char* number : numbers) kept.append(number);
  return kept;
}

// Fails the nth write or the nth file taking its name (from 1; 0 never),
// and notes the most descriptors the process held at a write.
class FailingEnv : public FileEnv {
 public:
  int failWrite = 0;
  int failReplace = 0;
  int writes = 0;
  int replaces = 0;
  int mostDescriptors = 0;

  void beforeWriting(const std::string&) override {
#ifdef __linux__
    // Walking the folder opens a descriptor of its own, which is in this count as well as in the
    // baseline the bounds test takes, so the two can be compared directly.
    const auto fds = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                   std::filesystem::directory_iterator());
    mostDescriptors = std::max(mostDescriptors, static_cast<int>(fds));
#endif
    // Counted before the comparison, so the first write is 1 and a failWrite of 0 matches nothing.
    // Just the one write is refused and later ones pass again, so a sink that forgot the failure
    // would go on to save.
    if (++writes == failWrite) throw EngineError::streamWrite().because(EngineError::Cause::DiskFull, 0);
  }
  void beforeReplacing(const std::string&) override {
    // Thrown before the nth file takes its name, when the n - 1 files ahead of it have already
    // been let through.
    if (++replaces == failReplace) throw EngineError::streamWrite();
  }
};

class SplitFolder : public TempFolder {
 protected:
  std::string out() const { return path("out"); }

  Listing listing() const {
    Listing files;
    // One level deep: a folder is noted by a marker and not entered, while a temporary file left
    // by the sink would appear as an entry of its own. The map sorts by name, so the order in
    // which the system lists entries does not matter.
    for (const auto& entry : std::filesystem::directory_iterator(pathOf(out()))) {
      const std::string name = utf8Of(entry.path().filename());
      files[name] = entry.is_directory() ? "<folder>" : readFile(utf8Of(entry.path()));
    }
    return files;
  }

  // The files a split of these numbers should write, by the atlas's rule.
  static Listing expectedFiles(const std::vector<std::string>& numbers, SplitFields fields) {
    const SegmentAtlas& atlas = SegmentAtlas::builtIn();
    Listing files;
    for (const std::string& number : numbers) {
      const std::string_view prefix = std::string_view(number).substr(0, SegmentAtlas::kSegmentLength);
      // Numbers with the same file name are appended in the order given, so comparing with this
      // map checks the order inside each file as well as the choice of file.
      files[splitFileName(atlas, fields, atlas.lookup(prefix))] += number + "\r\n";
    }
    return files;
  }

  // The first two names are also names the split writes, so they show whether old content is
  // replaced or brought back; notes.txt is a name no split here produces and must come through
  // each test unchanged.
  const Listing before_ = {{"中国移动.txt", "old mobile\r\n"}, {"中国广电.txt", "old broadnet\r\n"},
                           {"notes.txt", "mine\r\n"}};

  void writeBefore() {
    std::filesystem::create_directory(pathOf(out()));
    for (const auto& [name, content] : before_) writeFile("out/" + name, content);
  }
};

// Two pieces: 移动 (replaces a file), 联通 (new), 广电 (replaces), 未知运营商 (new).
const KeptLines kFirst = keptOf({"13814000001", "13000060001", "19200000001"});
// Three of these four belong to files that kFirst has already begun. Together the pieces need four
// files where most tests allow two open at once, so a file may have to be continued after it was
// closed.
const KeptLines kSecond = keptOf({"13490000001", "13814000002", "19200000002", "13000060002"});

TEST_F(SplitFolder, WritesEachNumberToItsFileInOrderAndTouchesNoOther) {
  writeBefore();
  FailingEnv env;
  {
    // A number with its line end takes 13 bytes, so the last bound, 16, lies between one line and
    // two: lines get gathered, yet not a whole file's worth without limit. The inner scope ends
    // the sink before the folder is read.
    SplitSink sink(SegmentAtlas::builtIn(), kCarrier, out(), env, CancelToken::never(), {2, 64, 16});
    sink.write(kFirst);
    sink.write(kSecond);
    sink.commit();
    EXPECT_EQ(sink.kept(), 7);
    EXPECT_EQ(sink.files(), 4);
  }
  const Listing expected = {{"中国移动.txt", "13814000001\r\n13814000002\r\n"},
                            {"中国联通.txt", "13000060001\r\n13000060002\r\n"},
                            {"中国广电.txt", "19200000001\r\n19200000002\r\n"},
                            {"未知运营商.txt", "13490000001\r\n"},
                            {"notes.txt", "mine\r\n"}};
  EXPECT_EQ(listing(), expected);
}

struct FailureRow {
  const char* name;
  int failWrite;
  int failReplace;
  bool abandon;
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class SplitFailure : public SplitFolder, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(SplitFailure, LeavesTheFolderAsItWas) {
  const FailureRow& row = GetParam();
  writeBefore();
  FailingEnv env;
  env.failWrite = row.failWrite;
  env.failReplace = row.failReplace;
  // Declared outside the try block because the token refers to this flag, which therefore has to
  // outlive the sink.
  std::atomic<bool> abandon{false};
  bool failed = false;
  try {
    // A batch of one line: every number is a write of its own.
    SplitSink sink(SegmentAtlas::builtIn(), kCarrier, out(), env, CancelToken(abandon), {2, 64, 1});
    sink.write(kFirst);
    sink.write(kSecond);
    // Set after both pieces have been accepted, so in the abandoned row it is the commit that has
    // to notice the flag and refuse to save.
    abandon = row.abandon;
    sink.commit();
  } catch (const EngineError& e) {
    // The refusal may come out of either write or the commit, since writing can run on another
    // thread; the test accepts it from any of them. Without this flag a split that saved normally
    // would skip the handler and go unnoticed here.
    failed = true;
    if (row.abandon) {
      EXPECT_EQ(e.kind(), EngineError::Kind::Cancelled);
    }
  }
  EXPECT_TRUE(failed);
  // For the row that refuses the fourth name, three files have been let through by then and at
  // most two of those are new, so at least one old file was already being replaced and its content
  // must come back.
  EXPECT_EQ(listing(), before_);
}

// The two pieces hold 7 numbers for 4 files. With a write for each number, write 7 is the last
// one, and replacement 4 is the last file's; a 0 leaves that kind of failure out.
INSTANTIATE_TEST_SUITE_P(Rows, SplitFailure,
                         ::testing::Values(FailureRow{"DiskFullAtTheFirstWrite", 1, 0, false},
                                           FailureRow{"DiskFullPartWay", 5, 0, false},
                                           FailureRow{"DiskFullAtTheLastWrite", 7, 0, false},
                                           FailureRow{"FirstFileCannotTakeItsName", 0, 1, false},
                                           FailureRow{"LateFileCannotTakeItsName", 0, 3, false},
                                           FailureRow{"LastFileCannotTakeItsName", 0, 4, false},
                                           FailureRow{"Abandoned", 0, 0, true}),
                         [](const ::testing::TestParamInfo<FailureRow>& paramInfo) { return paramInfo.param.name; });

// A split's bounds, named for its row.
struct LimitsRow {
  const char* name;
  // The values in the rows stand in this order: files open at once, bytes buffered over all files,
  // bytes in one file's batch.
  SplitLimits limits;
};

void PrintTo(const LimitsRow& row, std::ostream* os) { *os << row.name; }

#ifndef _WIN32
// The files' own writes refused part way, as a full disk refuses them (a
// file-size limit, in a child process): on the sink's writer thread while
// the run goes on, while the next piece waits for the pool, or at the
// commit; the split fails and nothing of it stays.
class SplitWriterFailure : public SplitFolder, public ::testing::WithParamInterface<LimitsRow> {};

TEST_P(SplitWriterFailure, LeavesTheFolderAsItWas) {
  writeBefore();
  // The child reports its result as text, which the parent then checks; the limit set inside it
  // does not touch the test program's own files.
  const std::string outcome = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Room for seven lines of 13 bytes and part of an eighth, so a file can begin well before it
    // is refused. Passing the limit raises SIGXFSZ, which would end the process; since it is
    // ignored, the write returns an error instead. The hard limit is lowered too, and an ordinary
    // process cannot raise it again.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      SplitSink sink(SegmentAtlas::builtIn(), kCarrier, out(), FileEnv::standard(), CancelToken::never(),
                     GetParam().limits);
      // The file with the fewest lines, 未知运营商.txt, gets one a round: 50 lines of 13 bytes make 650
      // bytes, and the other three get 1,300 each. All four would pass the limit, so the refusal
      // does not depend on which is written first.
      for (int round = 0; round < 50; ++round) {
        sink.write(kFirst);
        sink.write(kSecond);
      }
      sink.commit();
      return std::string("saved");
    } catch (const EngineError& e) {
      return e.kind() == EngineError::Kind::StreamWrite && e.cause() == EngineError::Cause::DiskFull
                 ? std::string("disk full")
                 : std::string(e.what());
    }
  });
  EXPECT_EQ(outcome, "disk full");
  EXPECT_EQ(listing(), before_);
}

// Fifty rounds give 350 lines, 4,550 bytes in all. In the first row each line fills a batch. In
// the second the total passes 4,096 although no file comes near its 1 MiB batch. In the third both
// bounds stay out of reach, which leaves the writing to the commit.
INSTANTIATE_TEST_SUITE_P(Rows, SplitWriterFailure,
                         ::testing::Values(LimitsRow{"WhileTheRunGoesOn", {2, std::size_t{64} << 20, 1}},
                                           LimitsRow{"WhileThePoolIsFull", {2, 4096, std::size_t{1} << 20}},
                                           LimitsRow{"AtTheCommit", {2, std::size_t{64} << 20, std::size_t{1} << 20}}),
                         [](const ::testing::TestParamInfo<LimitsRow>& paramInfo) {
                           return paramInfo.param.name;
                         });
#endif

TEST_F(SplitFolder, MissingFolderIsMadeAndGoesAgainWhenTheSplitFails) {
  FailingEnv env;
  // kFirst needs three files. The first has been let through when the second is refused, so it has
  // to be removed again before the folder made for the split can go.
  env.failReplace = 2;
  {
    SplitSink sink(SegmentAtlas::builtIn(), kCarrier, path("new/out"), env, CancelToken::never());
    EXPECT_TRUE(std::filesystem::is_directory(pathOf(path("new/out"))));
    sink.write(kFirst);
    EXPECT_THROW(sink.commit(), EngineError);
  }
  EXPECT_FALSE(std::filesystem::exists(pathOf(path("new/out"))));
}

TEST_F(SplitFolder, NameThatIsAFolderFailsTheSplit) {
  writeBefore();
  // A folder under the name that kFirst's second number needs. It must be neither replaced nor
  // removed, so the expected listing carries it beside the old files.
  std::filesystem::create_directory(pathOf(path("out/中国联通.txt")));
  Listing expected = before_;
  expected["中国联通.txt"] = "<folder>";
  FailingEnv env;
  {
    SplitSink sink(SegmentAtlas::builtIn(), kCarrier, out(), env, CancelToken::never(), {2, 64, 1});
    try {
      sink.write(kFirst);
      // The error has to come from the write, before any commit. FAIL also leaves the test here,
      // so the listing below is compared after the expected refusal alone.
      FAIL() << "a folder took a file's place";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.kind(), EngineError::Kind::CannotCreate);
      EXPECT_EQ(e.cause(), EngineError::Cause::NotRegularFile);
    }
  }
  EXPECT_EQ(listing(), expected);
}

class SplitBounds : public SplitFolder, public ::testing::WithParamInterface<LimitsRow> {};

// Many files (a number from every 3,001st segment), each written in many
// batches: the content is right whatever the bounds, and the bounds hold.
TEST_P(SplitBounds, ManyFilesComeOutWhole) {
  const SplitLimits& limits = GetParam().limits;
  std::vector<std::string> numbers;
  for (int round = 0; round < 3; ++round) {
    for (std::int64_t segment = SegmentAtlas::kFirstSegment; segment <= SegmentAtlas::kLastSegment; segment += 3001) {
      // Multiplying by 10000 appends four digits, the last being the round: segment 1381400 in
      // round 1 gives 13814000001. A segment comes back after a full pass over the others, so its
      // file has to be taken up again later.
      numbers.push_back(std::to_string(segment * 10000 + round));
    }
  }
  FailingEnv env;
#ifdef __linux__
  const auto baseline = static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                       std::filesystem::directory_iterator()));
#endif
  std::filesystem::create_directory(pathOf(out()));
  {
    SplitSink sink(SegmentAtlas::builtIn(), kCityCarrier, out(), env, CancelToken::never(), limits);
    for (std::size_t start = 0; start < numbers.size(); start += 100) {
      KeptLines piece;
      for (std::size_t i = start; i < std::min(numbers.size(), start + 100); ++i) piece.append(numbers[i]);
      sink.write(piece);
    }
    EXPECT_GT(env.writes, 0) << "nothing written before the commit";
    sink.commit();
  }
  const Listing expected = expectedFiles(numbers, kCityCarrier);
  // Guards the test itself: with few files the bound of two open ones would hardly be tried.
  EXPECT_GT(expected.size(), 50U);
  EXPECT_EQ(listing(), expected);
#ifdef __linux__
  // The directory iterator's own descriptor counts too.
  EXPECT_LE(env.mostDescriptors, baseline + static_cast<int>(limits.openFiles));
#endif
}

// A batch of 1 makes the first row switch between files constantly with two open. In the second a
// batch is larger than the whole buffer, so it is the total that forces writes before the commit.
INSTANTIATE_TEST_SUITE_P(Rows, SplitBounds,
                         ::testing::Values(LimitsRow{"TwoOpenFiles", {2, std::size_t{64} << 20, 1}},
                                           LimitsRow{"SmallTotalBuffer", {64, 4096, std::size_t{1} << 20}}),
                         [](const ::testing::TestParamInfo<LimitsRow>& paramInfo) { return paramInfo.param.name; });

class SplitRun : public SplitFolder {
 protected:
  SplitTotals split(const std::string& text, const SegmentSet* segments, const StreamSplit& pieces = {},
                    CancelToken stop = CancelToken::never(), FilterMode mode = {}) {
    // The numbers file lies beside the output folder, not in it, so it does not turn up in the
    // listing.
    const std::string numbersPath = writeFile("numbers.txt", text);
    NumbersStream numbers;
    numbers.open(numbersPath);
    SplitOutput output;
    output.folder = out();
    output.fields = kCarrier;
    output.atlas = &SegmentAtlas::builtIn();
    // A run cannot count -1 lines, so the check below fails if the run never stores its progress,
    // even for an input without lines.
    std::atomic<std::int32_t> processed{-1};
    const SplitTotals totals = splitNumbers(numbers, segments, output, processed, stop, pieces, mode);
    EXPECT_EQ(processed.load(), totals.lines);
    return totals;
  }
};

TEST_F(SplitRun, WithoutSegmentsEveryLineIsSortedTrimmed) {
  // The blank second line counts as a line and is kept: it has no known carrier, so it goes ahead
  // of abc into the same file. The mode given here drops nothing, because there is no segment set
  // to apply it to.
  const SplitTotals totals =
      split(" 13814000001\t\r\n\r\nabc\n13000060001\n", nullptr, {}, CancelToken::never(), {true, false});
  EXPECT_EQ(totals.lines, 4);
  EXPECT_EQ(totals.kept, 4);
  EXPECT_EQ(totals.files, 3);
  const Listing expected = {{"中国移动.txt", "13814000001\r\n"},
                            {"中国联通.txt", "13000060001\r\n"},
                            {"未知运营商.txt", "\r\nabc\r\n"}};
  EXPECT_EQ(listing(), expected);
}

TEST_F(SplitRun, StopKeepsExactlyTheExaminedLinesNumbers) {
  std::vector<std::string> numbers;
  std::string text;
  for (int i = 0; i < 4000; ++i) {
    // The low digits carry i, so no two numbers are alike and a lost, doubled or misplaced line
    // shows. For i = 1, 7919 % 7000 is 919, which gives 13091900001.
    numbers.push_back(std::to_string(13000000000LL + (i * 7919LL % 7000) * 100000 + i));
    text += numbers.back() + "\n";
  }
  SegmentSet segments;
  segments.addLines({"13", "15", "18"});
  std::atomic<bool> stop{false};
  StreamSplit pieces;
  // A line is 12 bytes, so the text is 48,000 bytes or 94 pieces. Piece 20 starts at byte 10,240,
  // after about 853 lines, which puts the stop well inside the text.
  pieces.pieceBytes = 512;
  pieces.pieceClaimed = [&](std::int64_t piece) {
    if (piece == 20) stop = true;
  };
  const SplitTotals totals = split(text, &segments, pieces, CancelToken(stop));
  EXPECT_TRUE(totals.stopped);
  // Zero lines or all 4,000 would leave nothing of a stop to check, so the test ends here in
  // either case.
  ASSERT_GT(totals.lines, 0);
  ASSERT_LT(totals.lines, 4000);
  std::vector<std::string> examined;
  // Where the stop lands can differ from run to run, so the expected files are built from the
  // count this run reports: the first totals.lines inputs and nothing after them.
  for (std::int64_t i = 0; i < totals.lines; ++i) {
    const std::string& number = numbers[static_cast<std::size_t>(i)];
    if (number.compare(0, 2, "13") == 0 || number.compare(0, 2, "15") == 0 || number.compare(0, 2, "18") == 0) {
      examined.push_back(number);
    }
  }
  EXPECT_EQ(totals.kept, static_cast<std::int64_t>(examined.size()));
  EXPECT_EQ(listing(), expectedFiles(examined, kCarrier));
}

}  // namespace
}  // namespace tarvex::test
