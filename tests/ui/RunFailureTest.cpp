// Failures as the window shows them: a run that fails on its worker (no
// segments, an output file that cannot be created, a full disk) ends with
// the error box, its cause carried over from the worker, and leaves the
// window ready for the next run; a list file held by a writer ends the start
// sequence with the error box before the timer and the counts. (What a
// failure leaves in the lists and the files is the run controller's tests.)

#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "engine/lists/KeptLines.h"
#include "tests/support/HeldLock.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/ErrorCause.h"
#include "ui/PanelStatusBar.h"
#include "ui/Unit1.h"

namespace {

const QByteArray kNumbers = "13815030001\r\n13915030002\r\n13700000003\r\n";
const QString kDefaultSegments = QStringLiteral("1381503\n1391503");

}  // namespace

class RunFailureTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() { closeWindow(); }

  void failedRunEndsWithErrorBox_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("no segments") << QStringLiteral("no segments");
    QTest::newRow("output folder missing") << QStringLiteral("output folder missing");
    QTest::newRow("disk full") << QStringLiteral("disk full");
  }

  void failedRunEndsWithErrorBox() {
    QFETCH(QString, failure);

    // A good run first, so the match count has something to keep.
    const QString numbers = path("numbers.txt");
    QVERIFY(writeBytes(numbers, kNumbers));
    form->Edit1->setText(numbers);
    QCOMPARE(run->start(path("first.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("2"));

    QString output = path("second.txt");
    QString error;
    if (failure == QLatin1String("no segments")) {
      const QString segments = path("empty segments.txt");
      QVERIFY(writeBytes(segments, ""));
      form->Edit2->setText(segments);
      form->Memo1->clear();
      error = QStringLiteral("List index out of bounds (0)");
    } else if (failure == QLatin1String("output folder missing")) {
      output = path("no such folder/second.txt");
      error = QStringLiteral("Cannot create file %1.").arg(output);
    } else {
#ifdef Q_OS_WIN
      QSKIP("Windows has no /dev/full to fill a disk with");
#endif
      output = path("full.txt");
      QVERIFY(QFile::link(QStringLiteral("/dev/full"), output));
      error = QStringLiteral("Stream write error.");
    }
    // The cause the window must show below the text, as the engine itself
    // gives it for the same save; it is raised on the worker thread.
    QString cause = QStringLiteral("原因：没有号码段：号码段文件和编辑框都是空的。");
    if (failure != QLatin1String("no segments")) {
      try {
        tarvex::KeptLines lines;
        lines.append("13815030001");
        lines.save(output.toStdString());
        QFAIL("the failing save succeeded");
      } catch (const std::exception& e) {
        cause = tarvex::ui::errorCause(e);
      }
    }
    // Where an earlier tick could have left the bar.
    form->ProgressBar1->setValue(1);

    QCOMPARE(run->start(output), QString());
    QVERIFY(run->running());
    QVERIFY(form->Timer1->isActive());
    QVERIFY(!form->SpeedButton1->isEnabled());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(errors->texts, QStringList{error});
    QCOMPARE(errors->causes, QStringList{cause});
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(form->SpeedButton1->isEnabled());
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("2"));

    // The window takes the next run as if nothing had happened.
    form->Edit2->clear();
    form->Memo1->setPlainText(kDefaultSegments);
    QCOMPARE(run->start(path("third.txt")), QString());
    QVERIFY(!form->SpeedButton1->isEnabled());
    QVERIFY(run->waitUntilIdle());
    QVERIFY(form->SpeedButton1->isEnabled());
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("2"));
    QCOMPARE(errors->texts.size(), 1);
  }

  void listFileHeldByWriter_data() {
    QTest::addColumn<bool>("numbersFile");  // else the segment file
    QTest::newRow("numbers file") << true;
    QTest::newRow("segment file") << false;
  }

  void listFileHeldByWriter() {
    QFETCH(bool, numbersFile);

    const QString numbers = path("号码 文件.txt");
    const QString segments = path("号码段.txt");
    QVERIFY(writeBytes(numbers, kNumbers));
    QVERIFY(writeBytes(segments, "1370000\r\n"));
    form->Edit1->setText(numbers);
    form->Edit2->setText(segments);
    QCOMPARE(run->start(path("first.txt")), QString());
    QVERIFY(run->waitUntilIdle());

    // New numbers, then the start with one of the files held by a writer.
    QVERIFY(writeBytes(numbers, kNumbers + "13815030004\r\n"));
    const QString locked = numbersFile ? numbers : segments;
    const QString second = path("second.txt");
    {
      const tarvex::test::HeldLock lock(locked.toStdString());
      QVERIFY(lock.locked());
      form->ProgressBar1->setValue(1);
      QCOMPARE(run->start(second), QString());
      QCOMPARE(errors->texts, QStringList{QStringLiteral("Cannot open file %1.").arg(locked)});
      QVERIFY(!run->running());
      QVERIFY(!form->Timer1->isActive());
      QVERIFY(form->SpeedButton1->isEnabled());
      // The segment file fails after the numbers were loaded, before the
      // counts are shown.
      QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("3"));
      QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("3"));
      QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("3"));
      QCOMPARE(form->ProgressBar1->value(), 1);
    }

    // Once the writer lets go, the same start runs.
    QCOMPARE(run->start(second), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("4"));
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("4"));
    QCOMPARE(errors->texts.size(), 1);
  }
};

QTEST_MAIN(RunFailureTest)
#include "RunFailureTest.moc"
