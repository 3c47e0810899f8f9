// Stopping a run as the window shows it: still going after its first
// progress tick, from either stop button or by keys alone, the tick's count
// in the label and the bar, and the counts once it has stopped; and closing
// the window in the middle of a run ends it. (The exact output of a stopped
// run is the run controller's tests.)
//
// The progress timer ticks every 10 ms here instead of every second, so a
// run only has to outlast a few milliseconds for a stop after a tick. The
// data keeps the run going for seconds all the same (SlowRun.h).

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/text/TextOrder.h"
#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/SlowRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/PanelStatusBar.h"
#include "ui/Unit1.h"

using slowrun::keptCountAmongFirst;
using slowrun::kLines;
using slowrun::kSegments;

class RunStopTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Without the Chinese collation the run may end before its first tick.
    // zh_CN.UTF-8 on POSIX systems, zh-CN on Windows.
    QVERIFY2(slowrun::chineseCollation(), slowrun::kNeedsChineseCollation);
    QVERIFY(data.isValid());
    QVERIFY(slowrun::writeFiles(numbersPath(), segmentsPath()));
  }

  void init() {
    openWindow();
    if (QTest::currentTestFailed()) return;
    form->Edit1->setText(numbersPath());
    form->Edit2->setText(segmentsPath());
    form->Memo1->clear();  // digit segments would change the prefix length
    form->Timer1->setInterval(10);
  }

  void cleanup() { closeWindow(); }

  void stopAfterFirstTick_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("停止") << QStringLiteral("SpeedButton4") << QStringLiteral("停止");
    QTest::newRow("软件主页") << QStringLiteral("SpeedButton6") << QStringLiteral("软件主页");
  }

  void stopAfterFirstTick() {
    QFETCH(QString, button);
    QFETCH(QString, caption);
    auto* stop = form->findChild<QAbstractButton*>(button);
    QVERIFY(stop != nullptr);
    QCOMPARE(stop->text(), caption);

    const QString output = path("out.txt");
    QCOMPARE(run->start(output), QString());
    QVERIFY(!form->SpeedButton1->isEnabled());
    QCOMPARE(form->StatusBar1->panelText(1), QString::number(kLines));
    QCOMPARE(form->StatusBar1->panelText(3), QString::number(kSegments));
    QCOMPARE(form->ProgressBar1->maximum(), kLines);

    QVERIFY(QTest::qWaitFor([this] { return form->Label1->text() != QLatin1String("0") || !run->running(); },
                            60000));
    QVERIFY2(run->running(), "the run ended before its first tick, so no stop could be tested");
    QVERIFY(!form->SpeedButton1->isEnabled());
    const int ticked = form->Label1->text().toInt();
    QVERIFY(ticked > 0);
    QCOMPARE(form->ProgressBar1->value(), ticked);

    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(run->waitUntilIdle());
    const int processed = form->runController()->processedCount();
    QVERIFY(processed >= ticked);
    QVERIFY2(processed < kLines, "the run was not stopped");
    QCOMPARE(form->StatusBar1->panelText(5), QString::number(keptCountAmongFirst(processed)));
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(!form->Timer1->isActive());
    QVERIFY(form->SpeedButton1->isEnabled());
    // The label keeps the last tick's count, which may lag the final one.
    const int shown = form->Label1->text().toInt();
    QVERIFY(shown >= ticked && shown <= processed);
    QCOMPARE(errors->texts, QStringList());
  }

  // Started and stopped from the keyboard alone: Ctrl+Enter in the segment
  // editor, the output name typed into the save dialog, Esc once the run is
  // examining lines.
  void startAndStopByKeys() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Memo1->setFocus();
    QTRY_VERIFY(form->Memo1->hasFocus());
    const QString output = path("out.txt");
    bool answered = false;
    DialogDriver driver;
    driver.whenShown([this] { return form->SaveDialog1; }, [&](QWidget*) {
      answerFileDialog(form->SaveDialog1, output);
      answered = true;
    });
    QTest::keyClick(form->Memo1, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(answered);
    QCOMPARE(driver.leftOpen, QStringList());
    QVERIFY(QTest::qWaitFor([this] { return form->runController()->processedCount() > 0 || !run->running(); }, 60000));
    QVERIFY2(run->running(), "the run ended before it could be stopped");

    // A desktop's window manager gives the window back its activation when
    // the dialog closes; the offscreen platform has none to do it.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_VERIFY(form->Memo1->hasFocus());
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    QVERIFY(run->waitUntilIdle());
    const int processed = form->runController()->processedCount();
    QVERIFY2(processed < kLines, "the run was not stopped");
    QCOMPARE(form->StatusBar1->panelText(5), QString::number(keptCountAmongFirst(processed)));
    QVERIFY(form->Memo1->toPlainText().isEmpty());  // no key reached the editor as text
    QCOMPARE(errors->texts, QStringList());
  }

  void closeDuringRun_data() {
    QTest::addColumn<bool>("inLoop");
    QTest::newRow("just after the start") << false;
    QTest::newRow("while examining lines") << true;
  }

  void closeDuringRun() {
    QFETCH(bool, inLoop);

    const QString output = path("out.txt");
    QCOMPARE(run->start(output), QString());
    QVERIFY(run->running());
    if (inLoop) QVERIFY(QTest::qWaitFor([this] { return form->runController()->processedCount() > 0; }, 60000));
    run.reset();
    form.reset();
    // Whatever the worker queued for the window must go with it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Stopped before the run began there is no output; otherwise not all
    // the kept lines.
    const QByteArray bytes = readBytes(output);
    QVERIFY(!bytes.isNull() || !inLoop);
    QVERIFY2(bytes.count('\n') < kSegments, "the run was not stopped");
    QCOMPARE(errors->texts, QStringList());
  }

 private:
  QString numbersPath() const { return data.filePath(QStringLiteral("号码.txt")); }
  QString segmentsPath() const { return data.filePath(QStringLiteral("号码段.txt")); }

  QTemporaryDir data;
};

QTEST_MAIN(RunStopTest)
#include "RunStopTest.moc"
