// 号码分布 as the window runs it: opened by Ctrl+D from every field and from
// the numbers path field's context menu (Qt's own menu with ours after it),
// for the file named there; an empty field told instead; 分别保存 through
// run control, every line or only the segments' numbers, its end told with
// the files and numbers and the folder opened on request; a split stopped
// from the window, the start button disabled meanwhile; a split that fails
// in the error box.

#include <functional>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/MenuEntries.h"
#include "tests/support/SlowRun.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/NumberDistributionDialog.h"
#include "ui/Unit1.h"

using tarvex::ui::NumberDistributionDialog;

namespace {

// 江苏 常州 ×2, 北京, no mobile number, 天津.
const QByteArray kNumbers = "13815001234\r\n13491234567\nabc\r\n17726001234\r\n13815009999";

// Where the window asks the desktop to open a folder.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls this by the name given to setUrlHandler, so it has to remain a slot
  // called `open` that takes one QUrl.
  void open(const QUrl& url) { opened << url; }
};

// One entry per name, "name: content", sorted by name. Folders are listed too, with nothing after
// the colon, so a folder standing where a file should go still shows up.
QStringList folderContent(const QString& folder) {
  QStringList content;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    content << name + QStringLiteral(": ") + QString::fromUtf8(readBytes(QDir(folder).filePath(name)));
  }
  return content;
}

// Null when no modal widget is up or when it is of another kind, so the driver can use these as
// its test for "shown yet".
QMessageBox* modalBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }
NumberDistributionDialog* modalDistribution() {
  return qobject_cast<NumberDistributionDialog*>(QApplication::activeModalWidget());
}

}  // namespace

class NumberDistributionWindowTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    // Active, since the tests send shortcuts and check the focus, and both need the active window.
    openWindow(Shown::Active);
    // A failed check inside openWindow() returns only from there, so init has to look for it
    // before it touches the form.
    if (QTest::currentTestFailed()) return;
    QVERIFY(writeBytes(path("号码.txt"), kNumbers));
    // One segment comes from the file and one from the editor, so a split by segments has to use
    // both: 1381500 covers the two 江苏 numbers, 1772600 the 天津 one.
    QVERIFY(writeBytes(path("号码段.txt"), "1381500\r\n"));
    form->Edit1->setText(path("号码.txt"));
    form->Edit2->setText(path("号码段.txt"));
    form->Memo1->setPlainText(QStringLiteral("1772600"));
    // Folders to be opened arrive in `urls` instead of starting a file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
  }
  void cleanup() {
    // The handler holds for the whole process, so it is taken back after every test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    urls.opened.clear();
    closeWindow();
  }

  void ctrlDOpensTheDialog_data() {
    QTest::addColumn<QString>("focus");
    for (const char* focus : {"Edit1", "Edit2", "Memo1"}) QTest::newRow(focus) << focus;
  }

  void ctrlDOpensTheDialog() {
    QFETCH(QString, focus);
    auto* target = form->findChild<QWidget*>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    // Ctrl+D deletes a character in text fields on some platforms. The text is kept to show that
    // the shortcut wins over the field.
    const QString memo = form->Memo1->toPlainText();
    QString file;
    // Noted in the callback and checked after it: a failed check in there would return before the
    // dialog is looked at in full.
    bool modalToTheWindow = false;
    QVERIFY(runDialog([&] { QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier); },
                      [&](NumberDistributionDialog* d) {
                        modalToTheWindow = d->isModal() && d->parentWidget() == form.get();
                        file = d->findChild<QLabel*>(QStringLiteral("FileLabel"))->text();
                      }));
    QVERIFY(modalToTheWindow);
    QCOMPARE(file, QStringLiteral("号码文件：") + QDir::toNativeSeparators(path("号码.txt")));
    QCOMPARE(form->Edit1->text(), path("号码.txt"));  // nothing typed or deleted anywhere
    QCOMPARE(form->Edit2->text(), path("号码段.txt"));
    QCOMPARE(form->Memo1->toPlainText(), memo);
  }

  void contextMenu_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
  }

  // Qt's own actions of a line edit stay as they are; ours come after a
  // separator, and 号码分布… opens the dialog.
  void contextMenu() {
    QFETCH(bool, byKeyboard);
    // The caller owns the menu Qt creates here; the unique_ptr deletes it once its entries are
    // read.
    const QStringList standard = menuEntries(*std::unique_ptr<QMenu>(form->Edit1->createStandardContextMenu()));
    // Guards the comparison at the end, which would say little if Qt's own menu came out almost
    // empty.
    QVERIFY(standard.size() > 3);
    QStringList shown;
    bool opened = false;
    DialogDriver driver;
    // Set up before the event is sent, because an open menu may run its own event loop and keep
    // sendEvent from returning.
    driver.whenShown([] { return QApplication::activePopupWidget(); }, [&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      QVERIFY(menu != nullptr);
      shown = menuEntries(*menu);
      menu->setActiveAction(form->NumberDistributionAction);
      // The wait for the dialog is set up before Return is pressed, for the same reason: the key
      // may not come back until the dialog closes.
      driver.whenShown([] { return modalDistribution(); }, [&](QWidget* d) {
        opened = true;
        d->close();
      });
      QTest::keyClick(menu, Qt::Key_Return);
    });
    form->Edit1->setFocus();
    QTRY_VERIFY(form->Edit1->hasFocus());
    const QPoint at(10, 10);
    QContextMenuEvent event(byKeyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                            form->Edit1->mapToGlobal(at));
    QApplication::sendEvent(form->Edit1, &event);
    QTRY_VERIFY(opened);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(driver.leftOpen, QStringList());
    // "-" is a separator. Qt's entries come first and unchanged, then ours.
    QCOMPARE(shown, standard + QStringList({"-", "NumberDistributionAction 号码分布…", "NumberFormatAction 号码格式…"}));
  }

  void emptyFieldIsToldInstead() {
    form->Edit1->clear();
    QString told;
    DialogDriver driver;
    // Takes whatever modal widget comes and closes it. If it is no message box, `told` stays empty
    // and the test fails instead of hanging.
    driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) told = box->text();
      w->close();
    });
    form->NumberDistributionAction->trigger();
    QTRY_VERIFY(!told.isEmpty());
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(told, QStringLiteral("还没有选择号码文件：请先在“待处理的手机号码数据文件”一栏选择或填入号码文件。"));
    QCOMPARE(driver.leftOpen, QStringList());
  }

  void splitThroughRunControl_data() {
    QTest::addColumn<bool>("onlySegments");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    // All five lines are kept: "abc" has no place and goes to 未知归属地.txt, and the message counts it
    // as well. Every line ends in \r\n in the new files, also the one that ended in \n and the
    // last one, which had no line break. 江苏省's two numbers keep the order of the source.
    QTest::newRow("every line") << false
                                << QStringList{"北京市.txt: 13491234567\r\n", "天津市.txt: 17726001234\r\n",
                                               "未知归属地.txt: abc\r\n",
                                               "江苏省.txt: 13815001234\r\n13815009999\r\n"}
                                << "已分别保存 4 个文件，共 5 个号码。";
    // The segment file's 1381500 and the editor's 1772600.
    QTest::newRow("only the segments' numbers")
        << true << QStringList{"天津市.txt: 17726001234\r\n", "江苏省.txt: 13815001234\r\n13815009999\r\n"}
        << "已分别保存 2 个文件，共 3 个号码。";
  }

  void splitThroughRunControl() {
    QFETCH(bool, onlySegments);
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    const QString folder = path("分拣");
    // The folder has to exist before it can be picked in the folder dialog.
    QVERIFY(QDir().mkpath(folder));
    QString told;
    QVERIFY(split(folder, onlySegments, [&](QMessageBox* box) {
      told = box->text();
      box->findChild<QPushButton*>(QStringLiteral("OpenFolderButton"))->click();
    }));
    QCOMPARE(told, message);
    QCOMPARE(folderContent(folder), files);
    QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QVERIFY(form->SpeedButton1->isEnabled());
    // The lines read, not the numbers kept: it is 5 even when only the segments' 3 numbers are
    // saved.
    QCOMPARE(form->Label1->text(), QStringLiteral("5"));
    QCOMPARE(errors->texts, QStringList());
  }

  void splitStoppedFromTheWindow() {
    QVERIFY2(slowrun::chineseCollation(), slowrun::kNeedsChineseCollation);
    QVERIFY(slowrun::writeFiles(path("slow.txt"), path("slow-segments.txt")));
    form->Edit1->setText(path("slow.txt"));
    form->Edit2->setText(path("slow-segments.txt"));
    form->Memo1->clear();  // digit segments would change the prefix length
    // A tick every 10 ms, so the label moves early and the stop falls well within the run.
    form->Timer1->setInterval(10);
    const QString folder = path("分拣");
    QVERIFY(QDir().mkpath(folder));
    bool startDisabled = false;
    bool ticked = false;
    QString told;
    const auto whileRunning = [&] {
      QVERIFY(QTest::qWaitFor([&] { return form->runController()->splitting(); }, 10000));
      startDisabled = !form->SpeedButton1->isEnabled() && form->Timer1->isActive();
      // Ends on the first count shown or on the end of the run, so a run that is too quick does
      // not use up the 30 seconds; the check below tells the two apart.
      ticked = QTest::qWaitFor([&] { return form->Label1->text().toInt() > 0 || !form->runController()->busy(); }, 30000);
      QVERIFY2(form->runController()->busy(), "the split ended before it could be stopped");
      // A maximum of 0 would make the bar a mere busy sign; the split has to show progress towards
      // a known end.
      QVERIFY(form->ProgressBar1->maximum() > 0);
      form->SpeedButton4->click();
    };
    QVERIFY(split(folder, true, [&](QMessageBox* box) {
      told = box->text();
      box->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    }, whileRunning));
    QVERIFY(startDisabled);
    QVERIFY(ticked);
    // Read once the run is over, when the number no longer changes. Where the stop falls differs
    // from run to run, so the expected texts are worked out from it.
    const int processed = form->runController()->processedCount();
    QVERIFY(processed < slowrun::kLines);
    // The kept numbers all belong in one file, 未知归属地.txt. If the stop came before the first of
    // them, the message has to say 0 files and 0 numbers.
    const int kept = slowrun::keptCountAmongFirst(processed);
    QCOMPARE(told, QStringLiteral("已停止：只分拣了前 %1 行。已分别保存 %2 个文件，共 %3 个号码。")
                       .arg(processed)
                       .arg(kept > 0 ? 1 : 0)
                       .arg(kept));
    if (kept > 0) {
      QCOMPARE(folderContent(folder),
               QStringList{"未知归属地.txt: " + QString::fromUtf8(slowrun::keptAmongFirst(processed))});
    }
    // The box was closed with its close button, so no folder may have been opened.
    QCOMPARE(urls.opened, QList<QUrl>());
    QVERIFY(form->SpeedButton1->isEnabled());
  }

  void failedSplitEndsInTheErrorBox() {
    const QString folder = path("分拣");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/江苏省.txt")));  // a folder where a file goes
    // A result from before, which the failed split has to leave as it was.
    QVERIFY(writeBytes(folder + QStringLiteral("/天津市.txt"), "earlier\r\n"));
    bool boxShown = false;
    QVERIFY(split(folder, false, [&](QMessageBox*) { boxShown = true; }, {}, false));
    QVERIFY(!boxShown);
    QCOMPARE(errors->texts, QStringList{QStringLiteral("Cannot create file %1/江苏省.txt.").arg(folder)});
    QCOMPARE(errors->causes, QStringList{QStringLiteral("原因：这不是普通文件（可能是文件夹或设备）。")});
    // Only what was there before: 天津市.txt has its old text, and no file for 北京市 or the unknown
    // places was left behind, although only 江苏省.txt could not be created.
    QCOMPARE(folderContent(folder), (QStringList{"天津市.txt: earlier\r\n", "江苏省.txt: "}));
    QVERIFY(form->SpeedButton1->isEnabled());
  }

 private:
  // Opens the dialog, lets `answer` look at it once its count has ended,
  // and closes it. True when nothing was left open.
  bool runDialog(const std::function<void()>& open, const std::function<void(NumberDistributionDialog*)>& answer) {
    bool answered = false;
    DialogDriver driver;
    driver.whenShown([] { return modalDistribution(); }, [&](QWidget* w) {
      auto* d = static_cast<NumberDistributionDialog*>(w);
      // On a timeout `answered` stays false, and the caller gets false in the end.
      if (!QTest::qWaitFor([d] { return !d->counting(); }, 10000)) return;
      answer(d);
      answered = true;
      // `answer` may have closed the dialog itself.
      if (d->isVisible()) d->reject();
    });
    // The driver is already waiting, so this works whether `open` returns at once or only after
    // the dialog has closed.
    open();
    if (!QTest::qWaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; })) return false;
    return driver.leftOpen.isEmpty();
  }

  // Ctrl+D, 省 ticked (and 只保存号码段表中的号码 when asked), 分别保存… into
  // the folder; `whileRunning` once the dialog has closed, `ended` on the
  // box that tells the end. True when the box came (unless not expected)
  // and nothing was left open.
  bool split(const QString& folder, bool onlySegments, const std::function<void(QMessageBox*)>& ended,
             const std::function<void()>& whileRunning = {}, bool endBoxExpected = true) {
    bool accepted = false;
    bool told = false;
    DialogDriver driver;
    // Both waits, for the dialog and for the end box, are set up before the action is triggered,
    // so neither can appear unnoticed.
    driver.whenShown([] { return modalDistribution(); }, [&](QWidget* w) {
      auto* d = static_cast<NumberDistributionDialog*>(w);
      if (!QTest::qWaitFor([d] { return !d->counting(); }, 10000)) return;
      d->findChild<QCheckBox*>(QStringLiteral("SplitProvince"))->setChecked(true);
      d->findChild<QCheckBox*>(QStringLiteral("OnlySegments"))->setChecked(onlySegments);
      // Set up before the click, because the folder dialog has to be answered while click() is
      // still running: the result is read right after it.
      driver.whenShown([d] { return d->findChild<QFileDialog*>(QStringLiteral("SplitFolderDialog")); },
                       [&](QWidget* f) { answerFileDialog(static_cast<QFileDialog*>(f), folder); });
      d->findChild<QPushButton*>(QStringLiteral("SplitButton"))->click();
      accepted = d->result() == QDialog::Accepted;
    });
    driver.whenShown([] { return modalBox(); }, [&](QWidget* w) {
      // Another message box is left alone, so `told` stays false.
      if (w->objectName() != QLatin1String("SplitEndBox")) return;
      told = true;
      ended(static_cast<QMessageBox*>(w));
    });
    form->NumberDistributionAction->trigger();
    if (!QTest::qWaitFor([&] { return accepted; }, 20000)) return false;
    // Called between the dialog's closing and the wait for the end, the only time a test can act
    // on the running split.
    if (whileRunning) whileRunning();
    // The run has to end first and the box comes after it, so the two are awaited in that order,
    // each with its own limit.
    if (!QTest::qWaitFor([&] { return !form->runController()->busy(); }, 60000)) return false;
    if (endBoxExpected && !QTest::qWaitFor([&] { return told; }, 10000)) return false;
    // Also without an expected box: the next test must not begin under a modal window.
    if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; })) return false;
    return driver.leftOpen.isEmpty();
  }

  // Shared by all tests of the class, so cleanup empties it.
  UrlCatcher urls;
};

QTEST_MAIN(NumberDistributionWindowTest)
#include "NumberDistributionWindowTest.moc"
