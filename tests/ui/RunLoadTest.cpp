// The start sequence's loads as the window shows them: the window keeps
// running its event loop while a load is held (timers fire, it paints and
// moves, start stays disabled), 停止 or 软件主页 during a load ends the start
// with the window idle and showing what it showed before, and closing the
// window during a load ends it; the count of a numbers file too big to load
// is shown on the bar, and a stop after it leaves the bar as it was; a load
// that lasts shows the bytes read on the bar, and the numbers' count shows
// as soon as it is known, until a stop shows the earlier counts again. A gate
// in the loading thread holds the load as long as the test needs, as a slow
// file would. (What a stop or closing
// leaves in the lists and the files is the run controller's tests.)

#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/LoadGate.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/PanelStatusBar.h"
#include "ui/Unit1.h"

namespace {

enum class ListKind { Numbers, Segments };

const QByteArray kOldNumbers = "13815030001\r\n13700000002\r\n13915030003\r\n";
const QByteArray kOldSegments = "1370000\r\n";
const QByteArray kNewNumbers = "15012340001\r\n13815030002\r\n18612340003\r\n13700000004\r\n";
const QByteArray kNewSegments = "1501234\r\n1861234\r\n";
const QByteArray kOutput = "an earlier output\r\n";

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

class RunLoadTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    openWindow();
    if (QTest::currentTestFailed()) return;
    QVERIFY(writeBytes(path("numbers.txt"), kOldNumbers));
    QVERIFY(writeBytes(path("segments.txt"), kOldSegments));
    form->Edit1->setText(path("numbers.txt"));
    form->Edit2->setText(path("segments.txt"));
  }

  void cleanup() { closeWindow(); }

  void windowRunsDuringLoad() {
    auto gate = std::make_shared<LoadGate>(form->Edit1->text());
    form->runController()->setFileEnv(gate);
    const QString output = path("out.txt");
    QCOMPARE(run->click(output), QString());
    QVERIFY(form->runController()->loading());
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));

    // The load is held; the window's event loop goes on: timers fire, the
    // window paints and moves, and the start stays disabled.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    PaintCounter painted;
    form->Label1->installEventFilter(&painted);
    form->update();
    const QPoint moved = form->pos() + QPoint(15, 10);
    form->move(moved);
    QVERIFY(QTest::qWaitFor([&] { return ticks >= 10 && painted.paints > 0; }, 30000));
    QCOMPARE(form->pos(), moved);
    QVERIFY(form->runController()->loading());
    QVERIFY(!form->SpeedButton1->isEnabled());
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->StatusBar1->panelText(1), QString());
    // A start that reaches the handler all the same (a shortcut, say) is ignored.
    {
      DialogDriver driver;
      form->SpeedButton1Click();
      QCOMPARE(driver.leftOpen, QStringList());
    }

    gate->released.store(true);
    QVERIFY(run->waitForLoads());
    QVERIFY(run->waitUntilIdle());
    QVERIFY(form->SpeedButton1->isEnabled());
    QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("3"));
    QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("3"));
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("3"));
    QVERIFY(!gate->timedOut.load());
    QCOMPARE(errors->texts, QStringList());
  }

  // 停止 or 软件主页 during a load, or closing the window (no button): the
  // load ends and nothing is written. After a stop the list being read is
  // empty, the other as it was, and the next start runs as usual.
  void interruptDuringLoad_data() {
    QTest::addColumn<int>("held");  // ListKind
    QTest::addColumn<QString>("button");
    QTest::newRow("停止 in the numbers load") << int(ListKind::Numbers) << QStringLiteral("SpeedButton4");
    QTest::newRow("停止 in the segment load") << int(ListKind::Segments) << QStringLiteral("SpeedButton4");
    QTest::newRow("软件主页 in the numbers load") << int(ListKind::Numbers) << QStringLiteral("SpeedButton6");
    QTest::newRow("closing in the numbers load") << int(ListKind::Numbers) << QString();
    QTest::newRow("closing in the segment load") << int(ListKind::Segments) << QString();
  }

  void interruptDuringLoad() {
    QFETCH(int, held);
    QFETCH(QString, button);
    const bool closing = button.isEmpty();
    QAbstractButton* stop = nullptr;
    QString shown;
    if (!closing) {
      stop = form->findChild<QAbstractButton*>(button);
      QVERIFY(stop != nullptr);

      // A first run fills the lists and the panels; then new files.
      QCOMPARE(run->start(path("first.txt")), QString());
      QVERIFY(run->waitUntilIdle());
      shown = panels();
      QCOMPARE(shown, QStringLiteral("3 3 3"));
      QVERIFY(writeBytes(path("numbers.txt"), kNewNumbers));
      QVERIFY(writeBytes(path("segments.txt"), kNewSegments));
      form->ProgressBar1->setValue(1);
    }

    // An output that exists, and one list's load held.
    const QString output = path("out.txt");
    QVERIFY(writeBytes(output, kOutput));
    const ListKind heldList = static_cast<ListKind>(held);
    auto gate = std::make_shared<LoadGate>(heldList == ListKind::Numbers ? form->Edit1->text() : form->Edit2->text());
    form->runController()->setFileEnv(gate);
    QCOMPARE(run->click(output), QString());
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));

    if (closing) {
      // Closing destroys the window, which must first end the load.
      form->close();
      run.reset();
      form.reset();
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    } else {
      QTest::mouseClick(stop, Qt::LeftButton);
      QVERIFY(run->waitForLoads());

      // Idle again; the list being read is empty, the other as it was then;
      // nothing shown.
      QVERIFY(!run->running());
      QVERIFY(!form->Timer1->isActive());
      QVERIFY(form->SpeedButton1->isEnabled());
      QCOMPARE(form->ProgressBar1->value(), 1);
      QCOMPARE(form->ProgressBar1->maximum(), 3);
      QCOMPARE(panels(), shown);
    }
    QVERIFY2(!gate->timedOut.load(), "the load was not cancelled");
    QCOMPARE(readBytes(output), kOutput);
    QCOMPARE(errors->texts, QStringList());
    if (closing) return;

    // The next start runs as usual.
    form->runController()->setFileEnv(nullptr);
    QCOMPARE(run->start(output), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(panels(), QStringLiteral("4 4 3"));
    QCOMPARE(errors->texts, QStringList());
  }

  // A numbers file too big to load is counted first: the ticks show the
  // bytes counted against its size on the bar (the label counts lines and
  // stays), then the run shows lines. 停止 once it has been counted (the
  // segment load is held) ends the start with the bar as it was before.
  void bigFileCountOnTheBar_data() {
    QTest::addColumn<bool>("stop");
    QTest::newRow("the run follows the count") << false;
    QTest::newRow("停止 after the count") << true;
  }

  void bigFileCountOnTheBar() {
    QFETCH(bool, stop);
    form->Timer1->setInterval(10);
    // What an earlier run left on the bar.
    form->ProgressBar1->setRange(0, 7);
    form->ProgressBar1->setValue(5);
    form->runController()->setTooBigToLoad([](const std::string&) { return true; });
    auto gate = std::make_shared<LoadGate>(form->Edit2->text());
    form->runController()->setFileEnv(gate);
    const QString output = path("out.txt");
    QVERIFY(writeBytes(output, kOutput));
    QCOMPARE(run->click(output), QString());
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));

    const int size = int(kOldNumbers.size());
    QVERIFY(QTest::qWaitFor([&] { return form->ProgressBar1->maximum() == size && form->ProgressBar1->value() == size; },
                            30000));
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->Label1->text(), QStringLiteral("0"));
    // The lines counted so far, in place of the earlier count.
    QCOMPARE(panels(), QStringLiteral("3  "));
    QVERIFY(!form->SpeedButton1->isEnabled());

    if (stop) {
      QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
      QVERIFY(run->waitForLoads());
      QVERIFY(!form->Timer1->isActive());
      QCOMPARE(form->ProgressBar1->maximum(), 7);
      QCOMPARE(form->ProgressBar1->value(), 5);
      QCOMPARE(panels(), QStringLiteral("  "));
      QVERIFY(form->SpeedButton1->isEnabled());
      QCOMPARE(readBytes(output), kOutput);
    } else {
      gate->released.store(true);
      QVERIFY(run->waitForLoads());
      QCOMPARE(form->ProgressBar1->maximum(), 3);
      QVERIFY(run->waitUntilIdle());
      // A run that failed says why before the panels show it.
      QCOMPARE(errors->texts, QStringList());
      QCOMPARE(panels(), QStringLiteral("3 3 3"));
      QCOMPARE(form->ProgressBar1->value(), 0);
      QVERIFY(!form->Timer1->isActive());
      QCOMPARE(readBytes(output), kOldNumbers);
    }
    QVERIFY(!gate->timedOut.load());
    QCOMPARE(errors->texts, QStringList());
  }

  // A load held longer than a tick of the load timer: the bar shows the
  // file's bytes (none read yet at the gate), the label and panels stay; the
  // numbers' count shows once they are loaded, while the segments load.
  // 停止 then shows the bar and the panels as before; a release runs on.
  void longLoadShowsItsProgress_data() {
    QTest::addColumn<int>("held");  // ListKind
    QTest::addColumn<bool>("stop");
    QTest::newRow("numbers held, then released") << int(ListKind::Numbers) << false;
    QTest::newRow("numbers held, then 停止") << int(ListKind::Numbers) << true;
    QTest::newRow("segments held, then released") << int(ListKind::Segments) << false;
    QTest::newRow("segments held, then 停止") << int(ListKind::Segments) << true;
  }

  void longLoadShowsItsProgress() {
    QFETCH(int, held);
    QFETCH(bool, stop);
    QCOMPARE(run->start(path("first.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(panels(), QStringLiteral("3 3 3"));
    QVERIFY(writeBytes(path("numbers.txt"), kNewNumbers));
    QVERIFY(writeBytes(path("segments.txt"), kNewSegments));
    form->ProgressBar1->setValue(2);
    form->LoadTimer->setInterval(10);

    const bool numbers = static_cast<ListKind>(held) == ListKind::Numbers;
    auto gate = std::make_shared<LoadGate>(numbers ? form->Edit1->text() : form->Edit2->text(),
                                           LoadGate::Moment::BeforeReading);
    form->runController()->setFileEnv(gate);
    const QString output = path("out.txt");
    QVERIFY(writeBytes(output, kOutput));
    QCOMPARE(run->click(output), QString());
    QVERIFY(QTest::qWaitFor([&] { return gate->entered.load(); }, 30000));
    const int size = int(numbers ? kNewNumbers.size() : kNewSegments.size());
    QVERIFY(QTest::qWaitFor([&] { return form->ProgressBar1->maximum() == size; }, 30000));
    QCOMPARE(form->ProgressBar1->value(), 0);
    QCOMPARE(panels(), numbers ? QStringLiteral("3 3 3") : QStringLiteral("4 3 3"));
    QCOMPARE(form->Label1->text(), QStringLiteral("0"));
    QVERIFY(!form->Timer1->isActive());

    if (stop) {
      QTest::mouseClick(form->SpeedButton4, Qt::LeftButton);
      QVERIFY(run->waitForLoads());
      QVERIFY(!form->LoadTimer->isActive());
      QCOMPARE(form->ProgressBar1->maximum(), 3);
      QCOMPARE(form->ProgressBar1->value(), 2);
      QCOMPARE(panels(), QStringLiteral("3 3 3"));
      QCOMPARE(readBytes(output), kOutput);
    } else {
      gate->released.store(true);
      QVERIFY(run->waitUntilIdle());
      QVERIFY(!form->LoadTimer->isActive());
      QCOMPARE(panels(), QStringLiteral("4 4 3"));
      QCOMPARE(form->ProgressBar1->maximum(), 4);
      QCOMPARE(form->ProgressBar1->value(), 0);
    }
    QVERIFY(!gate->timedOut.load());
    QCOMPARE(errors->texts, QStringList());
  }

 private:
  // Status panels 1, 3 and 5.
  QString panels() const {
    return form->StatusBar1->panelText(1) + u' ' + form->StatusBar1->panelText(3) + u' ' +
           form->StatusBar1->panelText(5);
  }
};

QTEST_MAIN(RunLoadTest)
#include "RunLoadTest.moc"
