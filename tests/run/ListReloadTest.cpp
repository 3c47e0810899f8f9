// The start sequence's list reloading on its own (no window): which list is
// reloaded from which file, how the editor's lines join the segments (and
// that an earlier start's editor lines never do), what a held file leaves
// behind, and what a stop during either load leaves.

#include <atomic>
#include <optional>
#include <string>

#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestFiles.h"
#include "engine/base/EngineError.h"
#include "run/ListReload.h"
#include "tests/support/HeldLock.h"

namespace {


const QByteArray kOldNumbers = "13800000001\r\n13800000002\r\n";
const QByteArray kOldSegments = "1380000\r\n";
// A line the editor held at the earlier start.
const std::string kOldEditorLine = "1399999";

QString joined(const tarvex::LineList& list) {
  QStringList lines;
  for (std::int32_t i = 0; i < list.count(); ++i) lines << QString::fromStdString(std::string(list.entry(i)));
  return lines.join(u'|');
}

QString joined(const tarvex::SegmentSet& set) {
  QStringList lines;
  for (const std::string& s : set.entries()) lines << QString::fromStdString(s);
  return lines.join(u'|');
}

// A path as the window hands it to the engine: UTF-8 on every system.
std::string enginePath(const QString& path) { return path.toStdString(); }

}  // namespace

class ListReloadTest : public QObject {
  Q_OBJECT

 private slots:
  void reload_data() {
    QTest::addColumn<QByteArray>("numbersFile");   // null: no file at the path
    QTest::addColumn<QString>("segmentName");      // "": an empty segment field
    QTest::addColumn<QByteArray>("segmentFile");   // null: no file at the path
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QString>("fault");            // "", "hold numbers", "hold segments",
                                                   // "stop in numbers", "stop in segments"
    QTest::addColumn<QString>("numbers");          // the lists afterwards, '|'-joined
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("error");            // "", "cancelled" or the error's text

    const QStringList editor{QStringLiteral("1381503"), QStringLiteral("1391503")};
    const QByteArray numbers = "13815030001\r\n13915030002\r\n";
    const QByteArray segments = "1501234\r\n1381503\r\n";
    const QString newNumbers = QStringLiteral("13815030001|13915030002");
    const QString oldNumbers = QStringLiteral("13800000001|13800000002");

    QTest::newRow("both files and the editor; a line already present is not added twice")
        << numbers << "segments.txt" << segments << editor << ""
        << newNumbers << "1381503|1391503|1501234" << "";
    QTest::newRow("no numbers file keeps the numbers held")
        << QByteArray() << "segments.txt" << segments << QStringList() << ""
        << oldNumbers << "1381503|1501234" << "";
    QTest::newRow("no segment file: the last file's segments and the editor's, not the earlier editor's")
        << numbers << "segments.txt" << QByteArray() << editor << ""
        << newNumbers << "1380000|1381503|1391503" << "";
    QTest::newRow("no segment file and an empty editor: the last file's segments alone")
        << numbers << "segments.txt" << QByteArray() << QStringList() << ""
        << newNumbers << "1380000" << "";
    QTest::newRow("an empty segment field names no file")
        << numbers << "" << QByteArray() << editor << ""
        << newNumbers << "1380000|1381503|1391503" << "";
    QTest::newRow("an empty segment file and no editor lines leave no segments")
        << numbers << "segments.txt" << QByteArray("") << QStringList() << ""
        << newNumbers << "" << "";
    QTest::newRow("numbers file held: nothing is reloaded")
        << numbers << "segments.txt" << segments << editor << "hold numbers"
        << oldNumbers << "1380000|1399999" << "Cannot open file %numbers";
    QTest::newRow("segment file held: the numbers are already new, the segments untouched")
        << numbers << "segments.txt" << segments << editor << "hold segments"
        << newNumbers << "1380000|1399999" << "Cannot open file %segments";
    QTest::newRow("stop in the numbers load: numbers empty, segments kept")
        << numbers << "segments.txt" << segments << editor << "stop in numbers"
        << "" << "1380000|1399999" << "cancelled";
    QTest::newRow("stop in the segment load: segments empty, numbers new")
        << numbers << "segments.txt" << segments << editor << "stop in segments"
        << newNumbers << "" << "cancelled";
    QTest::newRow("stop in the numbers load without a segment file")
        << numbers << "segments.txt" << QByteArray() << editor << "stop in numbers"
        << "" << "1380000|1399999" << "cancelled";
  }

  void reload() {
    QFETCH(QByteArray, numbersFile);
    QFETCH(QString, segmentName);
    QFETCH(QByteArray, segmentFile);
    QFETCH(QStringList, editor);
    QFETCH(QString, fault);
    QFETCH(QString, numbers);
    QFETCH(QString, segments);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // What an earlier start left in the lists: its segment file's segments
    // and, in SegmentList, an editor line besides.
    tarvex::LineList numberList;
    tarvex::SegmentSet segmentFileList;
    tarvex::SegmentSet segmentList;
    QVERIFY(writeBytes(dir.filePath("old numbers.txt"), kOldNumbers));
    QVERIFY(writeBytes(dir.filePath("old segments.txt"), kOldSegments));
    numberList.load(enginePath(dir.filePath("old numbers.txt")));
    segmentFileList.load(enginePath(dir.filePath("old segments.txt")));
    segmentList = segmentFileList;
    segmentList.insert(kOldEditorLine);

    tarvex::ListSources sources;
    const QString numbersPath = dir.filePath(QStringLiteral("号码.txt"));
    const QString segmentPath = segmentName.isEmpty() ? QString() : dir.filePath(segmentName);
    sources.numbersPath = enginePath(numbersPath);
    sources.segmentPath = enginePath(segmentPath);
    for (const QString& line : editor) sources.editorLines.push_back(line.toStdString());
    if (!numbersFile.isNull()) QVERIFY(writeBytes(numbersPath, numbersFile));
    if (!segmentFile.isNull()) QVERIFY(writeBytes(segmentPath, segmentFile));

    std::optional<tarvex::test::HeldLock> held;
    if (fault.startsWith(QLatin1String("hold"))) {
      held.emplace(fault.endsWith(QLatin1String("numbers")) ? sources.numbersPath : sources.segmentPath);
      QVERIFY(held->locked());
    }
    // A stop that arrives while the named list is being loaded.
    std::atomic<bool> cancel{false};
    struct StopWhileLoading : tarvex::FileEnv {
      std::string path;  // the load to stop in
      std::atomic<bool>* cancel = nullptr;
      bool sawOwnRequest = true;
      void beforeOpening(const std::string& opened, tarvex::CancelToken token) override {
        sawOwnRequest = sawOwnRequest && token.requested() == cancel->load();
        if (opened != path) return;
        cancel->store(true);
        sawOwnRequest = sawOwnRequest && token.requested();  // handed the reload's own request
      }
    } env;
    env.cancel = &cancel;
    if (fault == QLatin1String("stop in numbers")) env.path = sources.numbersPath;
    if (fault == QLatin1String("stop in segments")) env.path = sources.segmentPath;

    QString thrown;
    try {
      tarvex::reloadLists(sources, numberList, {segmentFileList, segmentList}, tarvex::CancelToken(cancel), env);
    } catch (const tarvex::EngineError& e) {
      thrown = e.kind() == tarvex::EngineError::Kind::Cancelled ? QStringLiteral("cancelled")
                                                                 : QString::fromUtf8(e.what());
    }
    error.replace(QLatin1String("%numbers"), numbersPath).replace(QLatin1String("%segments"), segmentPath);
    QVERIFY(env.sawOwnRequest);
    QCOMPARE(thrown, error);
    QCOMPARE(joined(numberList), numbers);
    QCOMPARE(joined(segmentList), segments);
  }
};

QTEST_MAIN(ListReloadTest)
#include "ListReloadTest.moc"
