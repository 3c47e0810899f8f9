// Run control without a window: start sequences through the run controller
// as the window drives them. Which lists a start loads or keeps, how the
// editor's lines join the segment file's, the output's exact bytes, and what
// a stop, closing (destroying the controller), a held list file or a failing
// save leave behind, told by the controller's reports in their order. Then
// the loads off the caller's thread, and a stop or close in the middle of a
// run that goes on for seconds.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/base/EngineError.h"
#include "engine/text/TextOrder.h"
#include "run/EditorLines.h"
#include "run/RunController.h"
#include "tests/support/HeldLock.h"
#include "tests/support/LoadGate.h"
#include "tests/support/SlowRun.h"
#include "tests/support/TestFiles.h"

using tarvex::RunController;

namespace {

const QString kDefaultEditor = QStringLiteral("1381503\n1391503");
const QByteArray kOldNumbers = "13815030001\r\n13700000002\r\n13915030003\r\n";
const QByteArray kOldSegments = "1370000\r\n";
const QByteArray kNewNumbers = "15012340001\r\n13815030002\r\n18612340003\r\n13700000004\r\n";
const QByteArray kNewSegments = "1501234\r\n1861234\r\n";
// Mixed line ends, blanks and a tab around a number, a duplicate, short and
// empty lines, a last line without a line end; and what the editor's two
// segments keep of it.
const QByteArray kMixedNumbers =
    "13815030001\r\n  13915030002\t\r\n13700000003\n13815030001\r1381503\n138150\r\n\r\n13915039999";
const QByteArray kMixedKept = "13815030001\r\n13915030002\r\n13815030001\r\n1381503\r\n13915039999\r\n";
// What the output file held before the start: "nothing written" leaves it.
const QByteArray kEarlierOutput = "an earlier output\r\n";

// A path as the window hands it to the engine: UTF-8 on every system.
std::string enginePath(const QString& path) { return path.toStdString(); }

QString causeName(tarvex::EngineError::Cause cause) {
  using Cause = tarvex::EngineError::Cause;
  switch (cause) {
    case Cause::NotFound: return QStringLiteral(" [NotFound]");
    case Cause::AccessDenied: return QStringLiteral(" [AccessDenied]");
    case Cause::HeldByOther: return QStringLiteral(" [HeldByOther]");
    case Cause::NotRegularFile: return QStringLiteral(" [NotRegularFile]");
    case Cause::DiskFull: return QStringLiteral(" [DiskFull]");
    case Cause::OutOfMemory: return QStringLiteral(" [OutOfMemory]");
    case Cause::Utf16Text: return QStringLiteral(" [Utf16Text]");
    case Cause::NoSegments: return QStringLiteral(" [NoSegments]");
    case Cause::Unknown: break;
  }
  return {};
}

// An error as "text [cause]".
QString described(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const tarvex::EngineError& e) {
    return QString::fromUtf8(e.what()) + causeName(e.cause());
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
}

// The controller's reports, in order, as text.
class Reports : public QObject {
 public:
  explicit Reports(RunController& controller) {
    connect(&controller, &RunController::countingLines, this,
            [this](std::uint64_t bytes) { log << QStringLiteral("counting %1").arg(bytes); });
    connect(&controller, &RunController::countsKnown, this, [this](std::int32_t numbers, std::int32_t segments) {
      log << QStringLiteral("counts %1 %2").arg(numbers).arg(segments);
    });
    connect(&controller, &RunController::runNotStarted, this, [this](const std::exception_ptr& error) {
      log << (error ? QStringLiteral("not started: ") + described(error) : QStringLiteral("not started"));
    });
    connect(&controller, &RunController::numbersRecounted, this,
            [this](std::int32_t numbers) { log << QStringLiteral("recounted %1").arg(numbers); });
    connect(&controller, &RunController::finished, this,
            [this](std::int32_t kept) { log << QStringLiteral("finished %1").arg(kept); });
    connect(&controller, &RunController::failed, this,
            [this](const std::exception_ptr& error) { log << QStringLiteral("failed: ") + described(error); });
    connect(&controller, &RunController::loadsEnded, this, [this] { log << QStringLiteral("loads ended"); });
  }

  QStringList log;
};

bool waitUntilIdle(const RunController& controller) {
  return QTest::qWaitFor([&] { return !controller.busy(); }, 60000);
}

QStringList filesIn(const QTemporaryDir& dir) { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

// Holds a numbers file once it is open, just before its lines are counted,
// until the test releases it.
struct CountGate : tarvex::FileEnv {
  explicit CountGate(const QString& path) : held(path.toStdString()) {}
  const std::string held;
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  void beforeReading(const std::string& path) override {
    if (path != held) return;
    entered.store(true);
    // Bounded: a test that lost track of it fails rather than hangs.
    for (int waited = 0; !released.load() && waited < 30000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// Big-file mode for every numbers file, or for none.
std::function<bool(const std::string&)> allTooBig(bool big) {
  return [big](const std::string&) { return big; };
}

// NumberList's count and, when one is held, the held file's lines: "0 held 8".
QString numbersState(const RunController& controller) {
  QString state = QString::number(controller.NumberList->count());
  if (controller.StreamedNumbers->isOpen()) state += QStringLiteral(" held");
  return state;
}

// Removes a folder at the moment a save is about to replace its target.
struct FolderRemover : tarvex::FileEnv {
  explicit FolderRemover(QString removed) : folder(std::move(removed)) {}
  const QString folder;
  void beforeReplacing(const std::string&) override { QDir(folder).removeRecursively(); }
};

}  // namespace

class RunControllerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Without the Chinese collation a slow run may end before it can be
    // stopped. zh_CN.UTF-8 on POSIX systems, zh-CN on Windows.
    QVERIFY2(slowrun::chineseCollation(), slowrun::kNeedsChineseCollation);
    QVERIFY(slowData.isValid());
    QVERIFY(slowrun::writeFiles(slowNumbers(), slowSegments()));
  }

  void startSequence_data() {
    QTest::addColumn<bool>("earlier");          // an earlier start filled the lists first
    QTest::addColumn<QByteArray>("numbers");    // the numbers file; null: none at the path
    QTest::addColumn<QByteArray>("segments");   // the segment file; null: none at the path
    QTest::addColumn<QString>("editor");        // the segment editor's text
    QTest::addColumn<QString>("event");         // what else happens in the start
    QTest::addColumn<QStringList>("reports");   // %numbers, %segments, %output: the paths
    QTest::addColumn<QString>("lists");         // the lists' counts afterwards; "": gone
    QTest::addColumn<QByteArray>("output");     // null: no output file
    QTest::addColumn<QByteArray>("next");       // the same start again, the fault gone; null: none

    const auto ran = [](int numbers, int segments, int kept) {
      return QStringList{QStringLiteral("counts %1 %2").arg(numbers).arg(segments), "loads ended",
                         QStringLiteral("finished %1").arg(kept)};
    };
    const QStringList notStarted{"not started", "loads ended"};
    const auto failedRun = [](const char* error) {
      return QStringList{"counts 3 3", "loads ended", QStringLiteral("failed: ") + error};
    };
    const QByteArray editorNumbers = "13815030001\r\n13700000002\r\n \r\n15012340003\r\n13915030004\r\n";
    const QByteArray newNumbersKept = "15012340001\r\n13815030002\r\n18612340003\r\n";

    // The earlier start, where there is one: kOldNumbers, kOldSegments and
    // the editor's two lines, all kept.
    QTest::newRow("line ends, blanks, a duplicate, short and empty lines")
        << false
        << QByteArray("13815030001\r\n  13915030002\t\r\n13700000003\n13815030001\r1381503\n138150\r\n\r\n13915039999")
        << QByteArray() << kDefaultEditor << "" << ran(8, 2, 5) << "8 2"
        << QByteArray("13815030001\r\n13915030002\r\n13815030001\r\n1381503\r\n13915039999\r\n") << QByteArray();
    QTest::newRow("a first start whose numbers path names no file: an empty output")
        << false << QByteArray() << QByteArray() << kDefaultEditor << "" << ran(0, 2, 0) << "0 2"
        << QByteArray("") << QByteArray();
    QTest::newRow("numbers file gone: the last numbers are used")
        << true << QByteArray() << kNewSegments << kDefaultEditor << "" << ran(3, 4, 2) << "3 4"
        << QByteArray("13815030001\r\n13915030003\r\n") << QByteArray();
    QTest::newRow("segment file gone: its segments are used, the editor's join them, not the earlier editor's")
        << true << kNewNumbers << QByteArray() << "1501234" << "" << ran(4, 2, 2) << "4 2"
        << QByteArray("15012340001\r\n13700000004\r\n") << QByteArray();

    QTest::newRow("editor: a line already in the file is not added twice")
        << false << editorNumbers << QByteArray("1381503\r\n1501234\r\n") << kDefaultEditor << ""
        << ran(5, 3, 3) << "5 3" << QByteArray("13815030001\r\n15012340003\r\n13915030004\r\n") << QByteArray();
    QTest::newRow("editor: no file, one line ending in a line break")
        << false << editorNumbers << QByteArray() << "1391503\n" << "" << ran(5, 1, 1) << "5 1"
        << QByteArray("13915030004\r\n") << QByteArray();
    QTest::newRow("editor: empty, the file's segments alone")
        << false << editorNumbers << QByteArray("1501234\r\n") << "" << "" << ran(5, 1, 1) << "5 1"
        << QByteArray("15012340003\r\n") << QByteArray();
    QTest::newRow("editor: a blank line in the middle is an empty segment, all match")
        << false << editorNumbers << QByteArray("1501234\r\n") << "1381503\n\n1391503" << "" << ran(5, 4, 5)
        << "5 4" << QByteArray("13815030001\r\n13700000002\r\n\r\n15012340003\r\n13915030004\r\n") << QByteArray();
    QTest::newRow("editor: two line breaks at the end give an empty segment")
        << false << editorNumbers << QByteArray() << "1381503\n\n" << "" << ran(5, 2, 5) << "5 2"
        << QByteArray("13815030001\r\n13700000002\r\n\r\n15012340003\r\n13915030004\r\n") << QByteArray();
    QTest::newRow("editor: lines are not trimmed")
        << false << editorNumbers << QByteArray() << " 1381503" << "" << ran(5, 1, 0) << "5 1" << QByteArray("")
        << QByteArray();
    QTest::newRow("editor: a line over 4096 bytes is refused before anything is loaded")
        << true << kNewNumbers << kNewSegments << QStringLiteral("1381503\n") + QString(4097, u'1') << ""
        << QStringList{"refused: 号码段编辑框第 2 行超过 4096 字节"} << "3 3" << kEarlierOutput
        << QByteArray();

    QTest::newRow("a stop while idle does not reach the next run")
        << false << kOldNumbers << QByteArray() << kDefaultEditor << "stop while idle" << ran(3, 2, 2) << "3 2"
        << QByteArray("13815030001\r\n13915030003\r\n") << QByteArray();
    QTest::newRow("stop in the numbers load: numbers empty, segments kept, nothing written")
        << true << kNewNumbers << kNewSegments << kDefaultEditor << "stop in numbers load" << notStarted << "0 3"
        << kEarlierOutput << newNumbersKept;
    QTest::newRow("stop in the segment load: segments empty, numbers new, nothing written")
        << true << kNewNumbers << kNewSegments << kDefaultEditor << "stop in segment load" << notStarted << "4 0"
        << kEarlierOutput << newNumbersKept;
    QTest::newRow("stop as the run starts: nothing examined, an empty output")
        << true << kNewNumbers << kNewSegments << kDefaultEditor << "stop as the run starts" << ran(4, 4, 0)
        << "4 4" << QByteArray("") << newNumbersKept;
    QTest::newRow("close in the numbers load: nothing written")
        << false << kNewNumbers << kNewSegments << kDefaultEditor << "close in numbers load" << QStringList()
        << "" << kEarlierOutput << QByteArray();
    QTest::newRow("close in the segment load: nothing written")
        << false << kNewNumbers << kNewSegments << kDefaultEditor << "close in segment load" << QStringList()
        << "" << kEarlierOutput << QByteArray();

    QTest::newRow("numbers file held by a writer: nothing is reloaded")
        << true << kOldNumbers + "13815030004\r\n" << kOldSegments << kDefaultEditor << "hold numbers"
        << QStringList{"not started: Cannot open file %numbers [HeldByOther]", "loads ended"} << "3 3"
        << kEarlierOutput << kOldNumbers + "13815030004\r\n";
    QTest::newRow("segment file held by a writer: the numbers are already new")
        << true << kOldNumbers + "13815030004\r\n" << kOldSegments << kDefaultEditor << "hold segments"
        << QStringList{"not started: Cannot open file %segments [HeldByOther]", "loads ended"} << "4 3"
        << kEarlierOutput << kOldNumbers + "13815030004\r\n";

    QTest::newRow("no segments: the run fails before examining, nothing written")
        << true << kOldNumbers << QByteArray("") << "" << ""
        << QStringList{"counts 3 0", "loads ended", "failed: List index out of bounds (0) [NoSegments]"} << "3 0"
        << kEarlierOutput << QByteArray();
    QTest::newRow("output folder missing: the save fails")
        << true << kOldNumbers << QByteArray() << kDefaultEditor << "no output folder"
        << failedRun("Cannot create file %output [NotFound]") << "3 3" << QByteArray() << kOldNumbers;
#ifndef Q_OS_WIN
    QTest::newRow("disk full: the save fails")
        << true << kOldNumbers << QByteArray() << kDefaultEditor << "disk full"
        << failedRun("Stream write error [DiskFull]") << "3 3" << QByteArray() << kOldNumbers;
#endif
    QTest::newRow("output folder removed while saving: the save fails")
        << true << kOldNumbers << QByteArray() << kDefaultEditor << "folder removed while saving"
        << failedRun("Stream write error [NotFound]") << "3 3" << QByteArray() << kOldNumbers;
  }

  void startSequence() {
    QFETCH(bool, earlier);
    QFETCH(QByteArray, numbers);
    QFETCH(QByteArray, segments);
    QFETCH(QString, editor);
    QFETCH(QString, event);
    QFETCH(QStringList, reports);
    QFETCH(QString, lists);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, next);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto controller = std::make_unique<RunController>();
    Reports seen(*controller);
    const QString numbersPath = dir.filePath(QStringLiteral("号码 文件.txt"));
    const QString segmentsPath = dir.filePath(QStringLiteral("号码段.txt"));
    const auto sourcesWith = [&](const QString& editorText) {
      return tarvex::ListSources{enginePath(numbersPath), enginePath(segmentsPath), tarvex::editorLines(editorText)};
    };

    if (earlier) {
      QVERIFY(writeBytes(numbersPath, kOldNumbers));
      QVERIFY(writeBytes(segmentsPath, kOldSegments));
      QVERIFY(controller->start(sourcesWith(kDefaultEditor), enginePath(dir.filePath("earlier.txt"))));
      QVERIFY(waitUntilIdle(*controller));
      QCOMPARE(seen.log, (QStringList{"counts 3 3", "loads ended", "finished 3"}));
      seen.log.clear();
    }
    for (const auto& [path, bytes] : {std::pair{numbersPath, numbers}, std::pair{segmentsPath, segments}}) {
      if (bytes.isNull()) {
        QFile::remove(path);
      } else {
        QVERIFY(writeBytes(path, bytes));
      }
    }

    // Where the output goes, and the fault of the row.
    QString out = dir.filePath(QStringLiteral("结果.txt"));
    std::shared_ptr<LoadGate> gate;
    std::optional<tarvex::test::HeldLock> held;
    QMetaObject::Connection stopAtStart;
    if (event == QLatin1String("no output folder")) {
      out = dir.filePath(QStringLiteral("no such folder/结果.txt"));
    } else if (event == QLatin1String("disk full")) {
      out = dir.filePath(QStringLiteral("full.txt"));
      QVERIFY(QFile::link(QStringLiteral("/dev/full"), out));
    } else if (event == QLatin1String("folder removed while saving")) {
      QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("going")));
      out = dir.filePath(QStringLiteral("going/结果.txt"));
      controller->setFileEnv(std::make_shared<FolderRemover>(dir.filePath(QStringLiteral("going"))));
    } else if (event.endsWith(QLatin1String(" load"))) {
      gate = std::make_shared<LoadGate>(event.contains(QLatin1String("numbers")) ? numbersPath : segmentsPath);
      controller->setFileEnv(gate);
    } else if (event.startsWith(QLatin1String("hold"))) {
      held.emplace(enginePath(event.endsWith(QLatin1String("numbers")) ? numbersPath : segmentsPath));
      QVERIFY(held->locked());
    } else if (event == QLatin1String("stop while idle")) {
      controller->stop();
    } else if (event == QLatin1String("stop as the run starts")) {
      stopAtStart = connect(controller.get(), &RunController::countsKnown, controller.get(), &RunController::stop);
    }
    if (event != QLatin1String("disk full")) writeBytes(out, kEarlierOutput);  // fails where no folder is
    const QStringList files = filesIn(dir);

    try {
      QVERIFY(controller->start(sourcesWith(editor), enginePath(out)));
    } catch (const std::exception& e) {
      seen.log << QStringLiteral("refused: ") + QString::fromUtf8(e.what());
    }
    if (gate) {
      QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));
      if (event.startsWith(QLatin1String("stop"))) {
        controller->stop();
      } else {
        controller.reset();
        // Whatever the loading thread queued for the controller must go with it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
      }
      QVERIFY2(!gate->timedOut.load(), "the load was not cancelled");
    }
    if (controller) QVERIFY(waitUntilIdle(*controller));

    for (QString& report : reports) {
      report.replace(QLatin1String("%numbers"), numbersPath)
          .replace(QLatin1String("%segments"), segmentsPath)
          .replace(QLatin1String("%output"), out);
    }
    QCOMPARE(seen.log, reports);
    if (controller) {
      QCOMPARE(QStringLiteral("%1 %2").arg(controller->NumberList->count()).arg(controller->SegmentList->count()),
               lists);
      QVERIFY(!controller->busy());
    }
    // /dev/full reads as endless zeros.
    if (event != QLatin1String("disk full")) QCOMPARE(readBytes(out), output);
    QCOMPARE(filesIn(dir), files);  // nothing left beside the output
    if (next.isNull()) return;

    // The same start again, the fault gone.
    held.reset();
    disconnect(stopAtStart);
    controller->setFileEnv(nullptr);
    seen.log.clear();
    const QString again = dir.filePath(QStringLiteral("next.txt"));
    QVERIFY(controller->start(sourcesWith(editor), enginePath(again)));
    QVERIFY(waitUntilIdle(*controller));
    QCOMPARE(readBytes(again), next);
    QCOMPARE(seen.log.value(2), QStringLiteral("finished %1").arg(next.count('\n')));
  }

  // What the segments of a second start are: the segment file loaded at
  // that start, or the last one that loaded, and the editor's lines of that
  // start; never the editor's lines of the first.
  void segmentsOfTheNextStart_data() {
    QTest::addColumn<QString>("file");     // at the second start: "named", "missing", "never loaded"
    QTest::addColumn<QString>("editor");   // the editor's text at the second start
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QByteArray>("output");  // null: no output file

    const auto ran = [](int segments, int kept) {
      return QStringList{QStringLiteral("counts 4 %1").arg(segments), "loads ended",
                         QStringLiteral("finished %1").arg(kept)};
    };
    // kNewNumbers: 15012340001, 13815030002, 18612340003, 13700000004. The
    // first start ran 1501234 from its file (where it had one) and the
    // editor's 1381503 and 1391503; the file names 1861234 at the second.
    QTest::newRow("file named, editor changed") << "named" << "1370000" << ran(2, 2)
                                                << QByteArray("18612340003\r\n13700000004\r\n");
    QTest::newRow("file named, editor emptied") << "named" << "" << ran(1, 1) << QByteArray("18612340003\r\n");
    QTest::newRow("file missing, editor changed") << "missing" << "1370000" << ran(2, 2)
                                                  << QByteArray("15012340001\r\n13700000004\r\n");
    QTest::newRow("file missing, editor emptied") << "missing" << "" << ran(1, 1) << QByteArray("15012340001\r\n");
    QTest::newRow("file never loaded, editor changed") << "never loaded" << "1370000" << ran(1, 1)
                                                       << QByteArray("13700000004\r\n");
    QTest::newRow("file never loaded, editor emptied: no segments, the run fails")
        << "never loaded" << ""
        << QStringList{"counts 4 0", "loads ended", "failed: List index out of bounds (0) [NoSegments]"} << QByteArray();
  }

  void segmentsOfTheNextStart() {
    QFETCH(QString, file);
    QFETCH(QString, editor);
    QFETCH(QStringList, reports);
    QFETCH(QByteArray, output);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunController controller;
    Reports seen(controller);
    const QString numbersPath = dir.filePath(QStringLiteral("号码.txt"));
    const QString segmentsPath = dir.filePath(QStringLiteral("号码段.txt"));
    QVERIFY(writeBytes(numbersPath, kNewNumbers));
    const bool hasFile = file != QLatin1String("never loaded");
    if (hasFile) QVERIFY(writeBytes(segmentsPath, "1501234\r\n"));
    const auto start = [&](const QString& editorText, const QString& out) {
      return controller.start({enginePath(numbersPath), hasFile ? enginePath(segmentsPath) : std::string(),
                               tarvex::editorLines(editorText)},
                              enginePath(dir.filePath(out)));
    };
    QVERIFY(start(kDefaultEditor, QStringLiteral("first.txt")));
    QVERIFY(waitUntilIdle(controller));
    QCOMPARE(seen.log.value(0), QStringLiteral("counts 4 %1").arg(hasFile ? 3 : 2));
    seen.log.clear();

    if (file == QLatin1String("named")) QVERIFY(writeBytes(segmentsPath, "1861234\r\n"));
    if (file == QLatin1String("missing")) QVERIFY(QFile::remove(segmentsPath));
    QVERIFY(start(editor, QStringLiteral("second.txt")));
    QVERIFY(waitUntilIdle(controller));
    QCOMPARE(seen.log, reports);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("second.txt"))), output);
  }

  // Big-file mode gives the reports and the output of the run in memory,
  // with the lines counted first and nothing loaded.
  void bigFileGivesTheInMemoryOutput_data() {
    QTest::addColumn<QByteArray>("numbers");
    QTest::addColumn<QString>("editor");
    QTest::newRow("line ends, blanks, a duplicate, short and empty lines") << kMixedNumbers << kDefaultEditor;
    static const char markAndNul[] = "\xEF\xBB\xBF" "13815030001\n13915030002\r\n1381503000\0" "13915030004\r\n";
    QTest::newRow("a UTF-8 mark, and a NUL that ends the text")
        << QByteArray(markAndNul, sizeof markAndNul - 1) << kDefaultEditor;
    QTest::newRow("an empty file") << QByteArray("") << kDefaultEditor;
    QTest::newRow("an empty segment keeps every line") << kMixedNumbers << "1381503\n\n";
  }

  void bigFileGivesTheInMemoryOutput() {
    QFETCH(QByteArray, numbers);
    QFETCH(QString, editor);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString numbersPath = dir.filePath(QStringLiteral("号码 文件.txt"));
    QVERIFY(writeBytes(numbersPath, numbers));
    QStringList logs[2];
    QByteArray outputs[2];
    QString states[2];
    for (const bool big : {false, true}) {
      RunController controller;
      Reports seen(controller);
      controller.setTooBigToLoad(allTooBig(big));
      const QString out = dir.filePath(big ? QStringLiteral("big.txt") : QStringLiteral("memory.txt"));
      QVERIFY(controller.start({enginePath(numbersPath), "", tarvex::editorLines(editor)}, enginePath(out)));
      QVERIFY(waitUntilIdle(controller));
      logs[big] = seen.log;
      outputs[big] = readBytes(out);
      states[big] = numbersState(controller);
    }
    QVERIFY(logs[0].value(0).startsWith(QLatin1String("counts ")));
    QCOMPARE(logs[1], QStringList{QStringLiteral("counting %1").arg(numbers.size())} + logs[0]);
    QVERIFY(!outputs[0].isNull());
    QCOMPARE(outputs[1], outputs[0]);
    QCOMPARE(states[0], logs[0].value(0).section(u' ', 1, 1));
    QCOMPARE(states[1], QStringLiteral("0 held"));
  }

  // The form a start is given reaches its run, in memory and in big-file
  // mode alike: a column's header first, each record found by its number,
  // the kept count without the header.
  void formReachesTheRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString numbersPath = dir.filePath(QStringLiteral("客户.csv"));
    QVERIFY(writeBytes(numbersPath, "姓名,手机\r\n\"王,五\",+86 138 1503 0001\r\n李四,13715030002\r\n"));
    tarvex::NumberForm form;
    form.column = 2;
    form.national = true;
    for (const bool big : {false, true}) {
      RunController controller;
      Reports seen(controller);
      controller.setTooBigToLoad(allTooBig(big));
      const QString out = dir.filePath(big ? QStringLiteral("big.txt") : QStringLiteral("memory.txt"));
      QVERIFY(controller.start({enginePath(numbersPath), "", tarvex::editorLines(kDefaultEditor)}, enginePath(out),
                               form));
      QVERIFY(waitUntilIdle(controller));
      QVERIFY(seen.log.contains(QStringLiteral("finished 1")));
      QCOMPARE(readBytes(out), QByteArray("姓名,手机\r\n\"王,五\",+86 138 1503 0001\r\n"));
    }
  }

  // Start sequences around a held big file: which numbers a start streams,
  // loads or reuses, what a stop, a held file or a file that another
  // program changes between the count and the run leave, and what a later
  // start without a numbers file runs on.
  void bigFileStartSequence_data() {
    QTest::addColumn<QString>("earlier");     // an earlier start on kOldNumbers: "", "memory" or "big"
    QTest::addColumn<QByteArray>("numbers");  // the numbers file; null: none at the path
    QTest::addColumn<bool>("big");            // it is too big to load
    QTest::addColumn<QString>("event");       // what else happens in the start
    QTest::addColumn<QStringList>("reports"); // %size: the numbers file's size; %numbers: its path
    QTest::addColumn<QString>("state");       // numbersState afterwards
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("next");     // a later start without a numbers path; null: none

    const QByteArray oldKept = "13815030001\r\n13915030003\r\n";
    const QByteArray newKept = "13815030002\r\n";
    const QStringList notStarted{"not started", "loads ended"};
    const QStringList heldByWriter{"not started: Cannot open file %numbers [HeldByOther]", "loads ended"};
    const QStringList streamed{"counting %size", "counts 8 2", "loads ended", "finished 5"};

    QTest::newRow("counted and streamed; a later start without a numbers path reuses the held file")
        << "" << kMixedNumbers << true << "" << streamed << "0 held" << kMixedKept << kMixedKept;
    QTest::newRow("the path names no file: the held file is reused, not counted again")
        << "big" << QByteArray() << true << "" << QStringList{"counts 3 2", "loads ended", "finished 2"}
        << "0 held" << oldKept << oldKept;
    QTest::newRow("a file that fits lets go of the held file")
        << "big" << kNewNumbers << false << "" << QStringList{"counts 4 2", "loads ended", "finished 1"} << "4"
        << newKept << newKept;
    QTest::newRow("a big file lets go of the loaded numbers")
        << "memory" << kNewNumbers << true << ""
        << QStringList{"counting %size", "counts 4 2", "loads ended", "finished 1"} << "0 held" << newKept
        << newKept;
    QTest::newRow("a big file held by a writer: the held file stays")
        << "big" << kNewNumbers << true << "hold numbers" << heldByWriter << "0 held" << kEarlierOutput << oldKept;
    QTest::newRow("a file that fits held by a writer: the held file stays")
        << "big" << kNewNumbers << false << "hold numbers" << heldByWriter << "0 held" << kEarlierOutput
        << oldKept;
    QTest::newRow("stop in the count: no numbers left, nothing written")
        << "big" << kNewNumbers << true << "stop in count" << QStringList{"counting %size"} + notStarted << "0"
        << kEarlierOutput << QByteArray("");
    QTest::newRow("stop in the load of a file that fits: no numbers left, the held file let go")
        << "big" << kNewNumbers << false << "stop in load" << notStarted << "0" << kEarlierOutput << QByteArray("");
    QTest::newRow("stop as the streamed run starts: nothing examined, an empty output")
        << "" << kMixedNumbers << true << "stop as the run starts"
        << QStringList{"counting %size", "counts 8 2", "loads ended", "finished 0"} << "0 held" << QByteArray("")
        << kMixedKept;
#ifndef Q_OS_WIN
    // A program that ignores the lock (on Windows the share mode keeps every
    // program out). The run goes as far as the file does when it gets there.
    QTest::newRow("shortened between the count and the run")
        << "" << kMixedNumbers << true << "shorten"
        << QStringList{"counting %size", "counts 8 2", "loads ended", "recounted 3", "finished 2"} << "0 held"
        << QByteArray("13815030001\r\n13915030002\r\n") << QByteArray("13815030001\r\n13915030002\r\n");
    QTest::newRow("grown between the count and the run")
        << "" << kMixedNumbers << true << "grow"
        << QStringList{"counting %size", "counts 8 2", "loads ended", "recounted 10", "finished 6"} << "0 held"
        << kMixedKept + "13815030010\r\n" << kMixedKept + "13815030010\r\n";
#endif
  }

  void bigFileStartSequence() {
    QFETCH(QString, earlier);
    QFETCH(QByteArray, numbers);
    QFETCH(bool, big);
    QFETCH(QString, event);
    QFETCH(QStringList, reports);
    QFETCH(QString, state);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, next);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto controller = std::make_unique<RunController>();
    Reports seen(*controller);
    const QString numbersPath = dir.filePath(QStringLiteral("号码 文件.txt"));
    const auto sourcesFor = [](const QString& path) {
      return tarvex::ListSources{enginePath(path), "", tarvex::editorLines(kDefaultEditor)};
    };

    if (!earlier.isEmpty()) {
      const QString earlierNumbers = dir.filePath(QStringLiteral("earlier numbers.txt"));
      QVERIFY(writeBytes(earlierNumbers, kOldNumbers));
      controller->setTooBigToLoad(allTooBig(earlier == QLatin1String("big")));
      QVERIFY(controller->start(sourcesFor(earlierNumbers), enginePath(dir.filePath(QStringLiteral("earlier.txt")))));
      QVERIFY(waitUntilIdle(*controller));
      QCOMPARE(seen.log.value(seen.log.size() - 1), QStringLiteral("finished 2"));
      seen.log.clear();
    }
    if (!numbers.isNull()) QVERIFY(writeBytes(numbersPath, numbers));
    const QString out = dir.filePath(QStringLiteral("结果.txt"));
    QVERIFY(writeBytes(out, kEarlierOutput));
    controller->setTooBigToLoad(allTooBig(big));

    std::shared_ptr<CountGate> countGate;
    std::shared_ptr<LoadGate> loadGate;
    std::optional<tarvex::test::HeldLock> held;
    QMetaObject::Connection atCounts;
    if (event == QLatin1String("stop in count")) {
      countGate = std::make_shared<CountGate>(numbersPath);
      controller->setFileEnv(countGate);
    } else if (event == QLatin1String("stop in load")) {
      loadGate = std::make_shared<LoadGate>(numbersPath);
      controller->setFileEnv(loadGate);
    } else if (event == QLatin1String("hold numbers")) {
      held.emplace(enginePath(numbersPath));
      QVERIFY(held->locked());
    } else if (event == QLatin1String("stop as the run starts")) {
      atCounts = connect(controller.get(), &RunController::countsKnown, controller.get(), &RunController::stop);
    } else if (event == QLatin1String("shorten")) {
      // Cut after the third line, in place, as the run is about to start.
      atCounts = connect(controller.get(), &RunController::countsKnown, controller.get(),
                         [&] { QFile(numbersPath).resize(numbers.indexOf("13815030001\r1381503")); });
    } else if (event == QLatin1String("grow")) {
      atCounts = connect(controller.get(), &RunController::countsKnown, controller.get(), [&] {
        QFile file(numbersPath);
        if (file.open(QIODevice::Append)) file.write("\r\n13815030010\r\n13700000011");
      });
    }

    QVERIFY(controller->start(sourcesFor(numbersPath), enginePath(out)));
    if (countGate) {
      QVERIFY(QTest::qWaitFor([&] { return countGate->entered.load(); }, 30000));
      controller->stop();
      countGate->released.store(true);
    } else if (loadGate) {
      QVERIFY(QTest::qWaitFor([&] { return loadGate->entered.load(); }, 30000));
      controller->stop();
    }
    QVERIFY(waitUntilIdle(*controller));
    if (loadGate) QVERIFY2(!loadGate->timedOut.load(), "the load was not cancelled");

    for (QString& report : reports) {
      report.replace(QLatin1String("%size"), QString::number(numbers.size()))
          .replace(QLatin1String("%numbers"), numbersPath);
    }
    QCOMPARE(seen.log, reports);
    QCOMPARE(numbersState(*controller), state);
    QCOMPARE(readBytes(out), output);
    if (next.isNull()) return;

    // A later start without a numbers file runs on what this one left.
    held.reset();
    disconnect(atCounts);
    controller->setFileEnv(nullptr);
    seen.log.clear();
    const QString again = dir.filePath(QStringLiteral("next.txt"));
    QVERIFY(controller->start(sourcesFor(QString()), enginePath(again)));
    QVERIFY(waitUntilIdle(*controller));
    QCOMPARE(readBytes(again), next);
    QCOMPARE(seen.log.value(0).section(u' ', 0, 0), QStringLiteral("counts"));
    QCOMPARE(seen.log.value(seen.log.size() - 1), QStringLiteral("finished %1").arg(next.count('\n')));
    QCOMPARE(numbersState(*controller), state);
  }

  // While a load is held the caller's event loop goes on, and a second
  // start is turned away; once the load goes on, so does the start.
  void loadsLeaveTheCallersLoopRunning() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString numbersPath = dir.filePath(QStringLiteral("numbers.txt"));
    QVERIFY(writeBytes(numbersPath, kOldNumbers));
    RunController controller;
    Reports seen(controller);
    auto gate = std::make_shared<LoadGate>(numbersPath);
    controller.setFileEnv(gate);
    const tarvex::ListSources sources{enginePath(numbersPath), "", tarvex::editorLines(kDefaultEditor)};
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QVERIFY(controller.start(sources, enginePath(out)));
    QVERIFY(controller.loading());
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 10; }, 30000));
    QVERIFY(controller.loading());
    QVERIFY(!controller.start(sources, enginePath(dir.filePath(QStringLiteral("second.txt")))));
    QCOMPARE(seen.log, QStringList());

    gate->released.store(true);
    QVERIFY(waitUntilIdle(controller));
    QVERIFY(!gate->timedOut.load());
    QCOMPARE(seen.log, (QStringList{"counts 3 2", "loads ended", "finished 2"}));
    QCOMPARE(readBytes(out), QByteArray("13815030001\r\n13915030003\r\n"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("second.txt"))));
  }

  // A stop, or closing, while a run that lasts seconds is going: the output
  // holds exactly the kept lines among those examined, and not all of them.
  void stopOrCloseDuringRun_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("big");  // the numbers file is streamed
    QTest::newRow("stop while examining lines") << "stop" << false;
    QTest::newRow("close just after the start") << "close at once" << false;
    QTest::newRow("close while examining lines") << "close" << false;
    QTest::newRow("big file: stop while examining lines") << "stop" << true;
    QTest::newRow("big file: close while examining lines") << "close" << true;
  }

  void stopOrCloseDuringRun() {
    QFETCH(QString, event);
    QFETCH(bool, big);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    auto controller = std::make_unique<RunController>();
    Reports seen(*controller);
    controller->setTooBigToLoad(allTooBig(big));
    QVERIFY(controller->start({enginePath(slowNumbers()), enginePath(slowSegments()), {}}, enginePath(out)));
    QVERIFY(QTest::qWaitFor([&] { return !controller->loading(); }, 60000));
    QStringList started{QStringLiteral("counts %1 %2").arg(slowrun::kLines).arg(slowrun::kSegments),
                        "loads ended"};
    if (big) started.prepend(QStringLiteral("counting %1").arg(QFileInfo(slowNumbers()).size()));
    QCOMPARE(seen.log, started);
    if (event != QLatin1String("close at once")) {
      QVERIFY(QTest::qWaitFor([&] { return controller->processedCount() > 0 || !controller->running(); }, 60000));
      QVERIFY2(controller->running(), "the run ended before it could be stopped");
    }

    if (event == QLatin1String("stop")) {
      controller->stop();
      QVERIFY(waitUntilIdle(*controller));
      const int processed = controller->processedCount();
      QVERIFY2(processed < slowrun::kLines, "the run was not stopped");
      QCOMPARE(readBytes(out), slowrun::keptAmongFirst(processed));
      QCOMPARE(seen.log, started + QStringList{QStringLiteral("finished %1").arg(slowrun::keptCountAmongFirst(processed))});
      return;
    }
    controller.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(seen.log, started);
    // Stopped before the run began there is no output.
    const QByteArray bytes = readBytes(out);
    if (bytes.isNull()) {
      QCOMPARE(event, QStringLiteral("close at once"));
      return;
    }
    const int keptLines = static_cast<int>(bytes.count('\n'));
    QVERIFY2(keptLines < slowrun::kSegments, "the run was not stopped");
    QCOMPARE(bytes, slowrun::keptAmongFirst(keptLines * slowrun::kEvery));
  }

 private:
  QString slowNumbers() const { return slowData.filePath(QStringLiteral("号码.txt")); }
  QString slowSegments() const { return slowData.filePath(QStringLiteral("号码段.txt")); }

  QTemporaryDir slowData;
};

QTEST_MAIN(RunControllerTest)
#include "RunControllerTest.moc"
