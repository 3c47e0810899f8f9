// The split run through run control (the window's 分别保存): every line or
// only the segments' numbers sorted into the folder, with the run's
// progress; a stop keeps in each file exactly its numbers among the lines
// examined; a stop while the segments load writes nothing; a failure leaves
// the folder's files as they were.

#include <atomic>
#include <memory>
#include <string>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/EngineError.h"
#include "run/RunController.h"
#include "tests/support/LoadGate.h"
#include "tests/support/SlowRun.h"
#include "tests/support/TestFiles.h"

using tarvex::RunController;
using tarvex::SplitRequest;

namespace {

// 江苏 常州, 北京 (no carrier), no mobile number, 天津 电信, 江苏 常州.
const QByteArray kNumbers = "13815001234\r\n13491234567\nabc\r\n17726001234\r\n13815009999";

// Runs whole splits through RunController in temporary folders and checks two results: the log
// SplitReports builds from the controller's signals, and the folder's names and bytes as
// folderContent lists them. A test connects its SplitReports, starts the split, then lets
// waitUntilIdle process events until the controller is no longer busy; only then are totals and
// files compared. The two stop tests share the slow input that initTestCase writes once into
// slowData, while the others write their small files themselves. Failures are provoked by a
// missing numbers file or by SecondReplaceFails, handed over through setFileEnv before the start.
std::string enginePath(const QString& path) { return path.toStdString(); }

// The controller's end of a split as text.
class SplitReports : public QObject {
 public:
  // Has to be built before the run starts, or an early signal would be missed. Tests compare the
  // whole log, so a second or unexpected signal fails them as well as a wrong total.
  explicit SplitReports(RunController& controller) {
    connect(&controller, &RunController::splitFinished, this, [this](const tarvex::SplitTotals& t) {
      log << QStringLiteral("split files=%1 kept=%2 lines=%3%4")
                 .arg(t.files)
                 .arg(t.kept)
                 .arg(t.lines)
                 .arg(t.stopped ? QStringLiteral(" stopped") : QString());
    });
    // The error arrives as an exception_ptr, whose text can be reached only by rethrowing it.
    connect(&controller, &RunController::failed, this, [this](const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        log << QStringLiteral("failed: ") + QString::fromUtf8(e.what());
      }
    });
    // A split is expected to end without this signal; logging it makes the comparison of the log
    // fail if it does come.
    connect(&controller, &RunController::finished, this, [this] { log << QStringLiteral("filter finished"); });
  }
  QStringList log;
};

// Each file of the folder and its bytes: "name: bytes".
QStringList folderContent(const QString& folder) {
  QStringList content;
  // Folders are listed too, so a leftover subfolder would show up. Sorting by name gives a fixed
  // order by character code, which the expected lists follow: 北, 天, 未, 江.
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    content << name + QStringLiteral(": ") + QString::fromUtf8(readBytes(QDir(folder).filePath(name)));
  }
  return content;
}

// Processes events while it waits, so signals queued for this thread can be delivered. Gives false
// if the controller is still busy after 60 seconds.
bool waitUntilIdle(const RunController& controller) {
  return QTest::qWaitFor([&] { return !controller.busy(); }, 60000);
}

// Refuses the save of the second file that takes its name.
struct SecondReplaceFails : tarvex::FileEnv {
  // Never reset, so one object serves one run. Atomic, so the count holds whichever thread makes
  // the call.
  std::atomic<int> replaced{0};
  void beforeReplacing(const std::string& target) override {
    // The first call passes, the second throws and later ones pass again. By then one file has
    // already got past this point, which makes the failure a partly completed save.
    if (++replaced == 2) throw tarvex::EngineError::cannotCreate(target);
  }
};

}  // namespace

class SplitRunControlTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this first and skips all the test functions if a check here fails, so none of
  // them meets a missing slow file.
  void initTestCase() {
    QVERIFY2(slowrun::chineseCollation(), slowrun::kNeedsChineseCollation);
    QVERIFY(slowData.isValid());
    QVERIFY(slowrun::writeFiles(slowNumbers(), slowSegments()));
  }

  void sortsTheLines_data() {
    QTest::addColumn<bool>("onlySegments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("report");
    // Five lines give four files because both 江苏 numbers share one, in input order. The line
    // without a number counts as kept and goes to 未知归属地. Each line comes out ending in \r\n,
    // though the second ends in \n in the input and the last has no line break.
    QTest::newRow("every line") << false
                                << QStringList{"北京市.txt: 13491234567\r\n", "天津市.txt: 17726001234\r\n",
                                               "未知归属地.txt: abc\r\n",
                                               "江苏省.txt: 13815001234\r\n13815009999\r\n"}
                                << "split files=4 kept=5 lines=5";
    // The segment file's 1381500 and the editor's 1772600.
    QTest::newRow("only the segments' numbers")
        << true
        << QStringList{"天津市.txt: 17726001234\r\n", "江苏省.txt: 13815001234\r\n13815009999\r\n"}
        << "split files=2 kept=3 lines=5";
  }

  void sortsTheLines() {
    QFETCH(bool, onlySegments);
    QFETCH(QStringList, files);
    QFETCH(QString, report);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString numbers = dir.filePath(QStringLiteral("号码.txt"));
    const QString segments = dir.filePath(QStringLiteral("号码段.txt"));
    QVERIFY(writeBytes(numbers, kNumbers));
    QVERIFY(writeBytes(segments, "1381500\r\n"));
    const QString folder = dir.filePath(QStringLiteral("分拣"));

    RunController controller;
    SplitReports seen(controller);
    SplitRequest request;
    request.numbersPath = enginePath(numbers);
    request.folder = enginePath(folder);
    request.fields.province = true;
    // Shares a pointer without owning the atlas: the aliasing constructor with an empty owner has
    // no count and deletes nothing. The pointer is good only as long as the built-in atlas exists.
    request.atlas = std::shared_ptr<const tarvex::SegmentAtlas>(std::shared_ptr<void>(), &tarvex::SegmentAtlas::builtIn());
    request.onlySegments = onlySegments;
    // Both segment sources are filled in for both rows; with onlySegments false they must have no
    // effect on the result.
    request.segmentPath = enginePath(segments);
    request.editorLines = {"1772600"};
    QVERIFY(controller.startSplit(request));
    QVERIFY(controller.splitting());
    QVERIFY(!controller.startSplit(request));  // one run at a time
    QVERIFY(!controller.start({}, {}));
    QVERIFY(waitUntilIdle(controller));
    QCOMPARE(seen.log, QStringList{report});
    QCOMPARE(folderContent(folder), files);
    // Counts the lines examined, not those kept: 5 in the second row too, where only 3 are kept.
    QCOMPARE(controller.processedCount(), 5);
    // Both byte counts must reach the size of the file, line breaks included: 13 + 12 + 5 + 13 +
    // 11 = 54.
    QCOMPARE(controller.splitProgress().fileBytes.load(), static_cast<std::uint64_t>(kNumbers.size()));
    QCOMPARE(controller.splitProgress().bytesDone.load(), static_cast<std::uint64_t>(kNumbers.size()));
    // One segment from the file and one from the editor make 2; a split of every line leaves the
    // list empty.
    QCOMPARE(controller.SegmentList->count(), onlySegments ? 2 : 0);
  }

  void stopKeepsExactPrefixes() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("分拣"));
    RunController controller;
    SplitReports seen(controller);
    QVERIFY(controller.startSplit(slowRequest(folder)));
    // The second condition ends the wait at once if the run finishes early; the next check then
    // reports that instead of a timeout.
    QVERIFY(QTest::qWaitFor([&] { return controller.processedCount() > 0 || !controller.running(); }, 60000));
    QVERIFY2(controller.running(), "the split ended before it could be stopped");
    QVERIFY(controller.splitProgress().bytesDone.load() > 0);
    controller.stop();
    QVERIFY(waitUntilIdle(controller));
    // Read only once the controller is idle, when the count no longer moves. The expected totals
    // and bytes are all worked out from it, since where the stop lands differs from run to run.
    const int processed = controller.processedCount();
    QVERIFY2(processed < slowrun::kLines, "the split was not stopped");
    // No line of the slow file is a mobile number: every kept one has no place.
    const int kept = slowrun::keptCountAmongFirst(processed);
    QCOMPARE(seen.log, QStringList{QStringLiteral("split files=%1 kept=%2 lines=%3 stopped")
                                       .arg(kept > 0 ? 1 : 0)
                                       .arg(kept)
                                       .arg(processed)});
    // A stop before the first kept line gives files=0, and then there is no file to compare.
    if (kept > 0) {
      QCOMPARE(folderContent(folder),
               QStringList{"未知归属地.txt: " + QString::fromUtf8(slowrun::keptAmongFirst(processed))});
    }
  }

  void stopWhileTheSegmentsLoadWritesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("分拣"));
    RunController controller;
    SplitReports seen(controller);
    // The test keeps its own reference to the gate so that it can watch entered while the
    // controller uses it.
    auto gate = std::make_shared<LoadGate>(slowSegments());
    controller.setFileEnv(gate);
    QVERIFY(controller.startSplit(slowRequest(folder)));
    // Without this wait the stop could come before the segment load has begun and the test would
    // not cover a stop during it.
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 60000));
    controller.stop();
    QVERIFY(waitUntilIdle(controller));
    QCOMPARE(seen.log, QStringList{"split files=0 kept=0 lines=0 stopped"});
    // The test never creates the folder, so its absence shows that the run did not create it
    // either.
    QVERIFY(!QFileInfo::exists(folder));
  }

  void failureLeavesTheFolder_data() {
    QTest::addColumn<bool>("missingNumbers");
    QTest::addColumn<QString>("report");
    // The %1 is never filled in: the test compares only the text in front of it, as the path
    // differs on each run.
    QTest::newRow("numbers file missing") << true << "failed: Cannot open file %1";
    QTest::newRow("a file cannot take its name") << false << "failed: Cannot create file %1";
  }

  void failureLeavesTheFolder() {
    QFETCH(bool, missingNumbers);
    QFETCH(QString, report);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString numbers = dir.filePath(QStringLiteral("号码.txt"));
    if (!missingNumbers) QVERIFY(writeBytes(numbers, kNumbers));
    const QString folder = dir.filePath(QStringLiteral("分拣"));
    QVERIFY(QDir().mkpath(folder));
    // One file has a name the split itself would write, the other a name it has no use for. Both
    // must keep their bytes, and no new name may appear beside them.
    QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("江苏省.txt")), "earlier\r\n"));
    QVERIFY(writeBytes(QDir(folder).filePath(QStringLiteral("其他.txt")), "other\r\n"));
    const QStringList before = folderContent(folder);

    RunController controller;
    SplitReports seen(controller);
    auto env = std::make_shared<SecondReplaceFails>();
    controller.setFileEnv(env);
    SplitRequest request;
    request.numbersPath = enginePath(numbers);
    request.folder = enginePath(folder);
    request.fields.province = true;
    request.atlas = std::shared_ptr<const tarvex::SegmentAtlas>(std::shared_ptr<void>(), &tarvex::SegmentAtlas::builtIn());
    QVERIFY(controller.startSplit(request));
    QVERIFY(waitUntilIdle(controller));
    QCOMPARE(seen.log.size(), 1);
    // section cuts the expected text at the first %, leaving for example "failed: Cannot open file
    // ".
    QVERIFY2(seen.log.front().startsWith(report.section(QLatin1Char('%'), 0, 0)), qPrintable(seen.log.front()));
    QCOMPARE(folderContent(folder), before);
  }

 private:
  // Keeps only the segments' numbers, so the segment file has to be loaded before lines can be
  // sorted; the stop during loading depends on that.
  SplitRequest slowRequest(const QString& folder) const {
    SplitRequest request;
    request.numbersPath = enginePath(slowNumbers());
    request.folder = enginePath(folder);
    request.fields.province = true;
    request.atlas = std::shared_ptr<const tarvex::SegmentAtlas>(std::shared_ptr<void>(), &tarvex::SegmentAtlas::builtIn());
    request.onlySegments = true;
    request.segmentPath = enginePath(slowSegments());
    return request;
  }
  QString slowNumbers() const { return slowData.filePath(QStringLiteral("号码.txt")); }
  QString slowSegments() const { return slowData.filePath(QStringLiteral("号码段.txt")); }

  // Lives as long as the test object and is deleted with it. The stop tests share its files, so
  // they must only read them.
  QTemporaryDir slowData;
};

QTEST_MAIN(SplitRunControlTest)
#include "SplitRunControlTest.moc"
