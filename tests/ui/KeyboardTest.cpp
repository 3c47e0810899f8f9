// The keys: Ctrl+Enter (either Enter) and F5 start, Ctrl+O and Ctrl+Shift+O
// open the two file choosers, from whichever field has the focus and
// without typing into it; Esc does nothing while no run is going; the
// buttons' tooltips name their keys. (A run started and stopped by keys
// alone is in the run-control tests.)

#include <utility>

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

// Opens an active window for each test row, sends key presses straight to a chosen field and
// watches which modal dialog appears. The driver is set up before the key is pressed, because an
// open dialog may hold up the test until it is answered. After every key the fields are compared
// with what they held before, so a key that also typed into its field fails.
class KeyboardTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  // A widget has keyboard focus only while its window is the active one, and the tests wait for
  // hasFocus().
  void init() { openWindow(Shown::Active); }
  void cleanup() { closeWindow(); }

  void keyOpensItsDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("dialog");
    // Modifiers are kept as int to fit a plain int column and are cast back to Qt types when the
    // key is sent. Qt reports the keypad's Enter as Key_Enter with KeypadModifier, apart from
    // Key_Return, so it needs a row of its own.
    const struct {
      const char* name;
      int key;
      int modifiers;
      const char* dialog;
    } keys[] = {
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, "SaveDialog1"},
        {"Ctrl+keypad Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "SaveDialog1"},
        {"F5", Qt::Key_F5, Qt::NoModifier, "SaveDialog1"},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, "OpenDialog1"},
        {"Ctrl+Shift+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, "OpenDialog2"},
    };
    // Five keys in three fields make 15 rows, with names such as "F5 in Memo1".
    for (const char* focus : {"Edit1", "Edit2", "Memo1"}) {
      for (const auto& k : keys) {
        QTest::addRow("%s in %s", k.name, focus) << k.key << k.modifiers << focus << k.dialog;
      }
    }
  }

  // The dialog is cancelled; the fields keep exactly what they held.
  void keyOpensItsDialog() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QString, dialog);
    form->Edit1->setText(QStringLiteral("/tmp/号码.txt"));  // start asks nothing without it
    form->Edit2->setText(QStringLiteral("/tmp/号码段.txt"));
    const QString memo = form->Memo1->toPlainText();
    auto* target = form->findChild<QWidget*>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    auto* expected = form->findChild<QFileDialog*>(dialog);
    QVERIFY(expected != nullptr);
    QString shown;
    DialogDriver driver;
    // Accepts whatever modal window comes up, not just the expected one, so a wrong dialog is
    // recorded and shows up by name in the comparison below. Only a file dialog is answered here,
    // by cancelling it.
    driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* w) {
      shown = w->objectName();
      if (auto* fileDialog = qobject_cast<QFileDialog*>(w)) answerFileDialog(fileDialog, QString(), true);
    });
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(shown, dialog);
    QCOMPARE(driver.leftOpen, QStringList());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(form->Edit1->text(), QStringLiteral("/tmp/号码.txt"));
    QCOMPARE(form->Edit2->text(), QStringLiteral("/tmp/号码段.txt"));
    QCOMPARE(form->Memo1->toPlainText(), memo);
    // Cancelling the save dialog that a start key opened must not leave a run going.
    QVERIFY(!form->runController()->busy());
  }

  void escapeWithoutARunDoesNothing() {
    form->Memo1->setFocus();
    QTRY_VERIFY(form->Memo1->hasFocus());
    QStringList shown;
    // Error messages are gathered in `shown` instead of being displayed, so one raised by Esc
    // turns up as text in the last comparison.
    tarvex::ui::ErrorDisplay previous = tarvex::ui::setErrorDisplay(
        [&](QWidget*, const QString& text, const QString&) { shown << text; });
    DialogDriver driver;
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    QCOMPARE(form->runController()->stopRequested(), false);
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("1381503\n1391503"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    tarvex::ui::setErrorDisplay(std::move(previous));
    QCOMPARE(shown, QStringList());
  }

  void tooltipsNameTheKeys_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("start") << "SpeedButton1" << QStringList{"Ctrl+Enter", "F5"};
    QTest::newRow("stop") << "SpeedButton4" << QStringList{"Esc"};
    QTest::newRow("numbers file") << "SpeedButton2" << QStringList{"Ctrl+O"};
    QTest::newRow("segment file") << "SpeedButton3" << QStringList{"Ctrl+Shift+O"};
    // Not a link: it stops a run, as 停止 does.
    QTest::newRow("home page") << "SpeedButton6" << QStringList{"停止"};
  }

  // Keys are matched as substrings. "Ctrl+O" does not occur inside "Ctrl+Shift+O", nor the other
  // way round, so a tooltip naming only the other chooser's key fails. The button's own caption
  // must be in the tooltip too.
  void tooltipsNameTheKeys() {
    QFETCH(QString, button);
    QFETCH(QStringList, keys);
    auto* b = form->findChild<QToolButton*>(button);
    QVERIFY(b != nullptr);
    QVERIFY2(b->toolTip().contains(b->text()), qPrintable(b->toolTip()));
    for (const QString& k : keys) QVERIFY2(b->toolTip().contains(k), qPrintable(b->toolTip()));
  }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
