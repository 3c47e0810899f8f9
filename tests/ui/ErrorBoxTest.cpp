// The error display: the full-stop rule, the guard ending a handler with the
// error's text shown above the window, the cause in Chinese below the text,
// and a real message box that leaves the window usable once it is closed.

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>

#include <QLabel>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"
#include "engine/base/EngineError.h"
#include "engine/lists/LineList.h"
#include "engine/lists/SegmentSet.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

using tarvex::EngineError;
using tarvex::ui::ErrorDisplay;
using tarvex::ui::setErrorDisplay;
using tarvex::ui::withFullStop;
using Cause = tarvex::EngineError::Cause;

// Makes std::exception_ptr known to Qt's type system, so that causeShownBelowTheText can carry
// ready-made errors in a data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A file saved by Notepad as "Unicode": UTF-16 LE with its mark.
bool writeUtf16File(const QString& path) {
  QFile file(path);
  // The literal is split because an escape takes in the digits after it: \xfe followed by 1 would
  // read as one longer hex number, and \0 followed by 3 as an octal one. The length is given
  // because the text holds zero bytes: 2 for the mark, 6 for three digits, 4 for the line end, 12
  // in all.
  const QByteArray bytes("\xff\xfe" "1\0" "3\0" "8\0" "\r\0\n\0", 12);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A path as the window hands it to the engine: UTF-8 on every system.
std::string enginePath(const QString& path) { return path.toStdString(); }

}  // namespace

// Raises errors inside the window's handle() and checks what reaches the error display. init()
// opens a fresh window and installs a display that only records text, cause and parent, so most
// tests compare these lists and no box opens. The two realBox tests put the real box back with an
// empty display and let a DialogDriver read and close it from inside the box's own event loop.
// cleanup() takes the recording display out before the window goes.
class ErrorBoxTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    openWindow();
    // A failed QVERIFY in openWindow() returns from openWindow() alone, so init() has to look for
    // the failure itself before it goes on.
    if (QTest::currentTestFailed()) return;
    shown.clear();
    causes.clear();
    // A new window may get the address of an earlier one, so a pointer left from the last test
    // could match by chance.
    shownParent = nullptr;
    // The display captures this test object and writes into its lists; it stays installed until
    // cleanup() or a realBox test replaces it.
    setErrorDisplay([this](QWidget* parent, const QString& text, const QString& cause) {
      shownParent = parent;
      shown << text;
      causes << cause;
    });
  }
  void cleanup() {
    setErrorDisplay({});
    closeWindow();
  }

  // The rows mark out the rule by the last byte: up to 46, which takes in blanks and control
  // characters, nothing is added; from 47 on a stop follows. Chinese sentences get the Chinese
  // stop instead, even after a digit, but an English sentence that ends in a Chinese file name
  // keeps the English one. The columns are QByteArray because the GBK row is not valid UTF-8.
  void fullStopRule_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("withStop");
    QTest::newRow("path ending in a letter") << QByteArray("Cannot open file /tmp/a.txt")
                                             << QByteArray("Cannot open file /tmp/a.txt.");
    QTest::newRow("closing bracket") << QByteArray("List index out of bounds (5)")
                                     << QByteArray("List index out of bounds (5)");
    QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
    QTest::newRow("exclamation mark, 33") << QByteArray("Oops!") << QByteArray("Oops!");
    QTest::newRow("minus, 45") << QByteArray("range 1-") << QByteArray("range 1-");
    QTest::newRow("comma, 44") << QByteArray("a,") << QByteArray("a,");
    QTest::newRow("slash, 47, just above") << QByteArray("dir/") << QByteArray("dir/.");
    QTest::newRow("digit") << QByteArray("error 7") << QByteArray("error 7.");
    QTest::newRow("blank") << QByteArray("trailing ") << QByteArray("trailing ");
    QTest::newRow("tab") << QByteArray("x\t") << QByteArray("x\t");
    QTest::newRow("line feed") << QByteArray("x\n") << QByteArray("x\n");
    QTest::newRow("DEL, 127") << QByteArray("x\x7f") << QByteArray("x\x7f.");
    QTest::newRow("path ending in a UTF-8 character") << QByteArray("Cannot open file 文件")
                                                      << QByteArray("Cannot open file 文件.");
    // The last byte is 0xfe, which is negative where char is signed; compared that way it would
    // fall below 47 and get no stop.
    QTest::newRow("path ending in a GBK trail byte") << QByteArray("Cannot open file \xce\xc4\xbc\xfe")
                                                     << QByteArray("Cannot open file \xce\xc4\xbc\xfe.");
    QTest::newRow("Chinese sentence") << QByteArray("号码段编辑框第 2 行超过 4096 字节")
                                      << QByteArray("号码段编辑框第 2 行超过 4096 字节。");
    QTest::newRow("Chinese ending in a digit") << QByteArray("第 7") << QByteArray("第 7。");
    QTest::newRow("Chinese with its full stop") << QByteArray("文件不存在。") << QByteArray("文件不存在。");
    QTest::newRow("Chinese question") << QByteArray("真的？") << QByteArray("真的？");
    QTest::newRow("empty") << QByteArray() << QByteArray();
  }

  void fullStopRule() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, withStop);
    QCOMPARE(withFullStop(text), withStop);
  }

  void guardShowsTheErrorAndEndsTheHandler_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << QStringLiteral("missing");
    QTest::newRow("Chinese name with a blank") << QStringLiteral("号码 文件");
  }

  void guardShowsTheErrorAndEndsTheHandler() {
    QFETCH(QString, fileName);
    const QString path = dir.filePath(fileName);
    tarvex::LineList numbers;
    // Stays false only if the error leaves the lambda at load(), which shows that the rest of a
    // handler is skipped.
    bool ranOn = false;
    form->handle([&] {
      numbers.load(enginePath(path));
      ranOn = true;
    });
    QVERIFY(!ranOn);
    // Comparing the whole list also checks that the error was shown once, not twice. The stop
    // comes from the full-stop rule, since both names end in a letter or a Chinese character.
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot open file %1.").arg(path)});
    QCOMPARE(shownParent, form.get());
    QCOMPARE(numbers.count(), 0);
  }

  void guardShowsOtherErrorsToo_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // No stop is added here, because the text ends in a closing bracket (41).
    QTest::newRow("index") << 0 << QStringLiteral("List index out of bounds (-1)");
    QTest::newRow("standard error") << 1 << QStringLiteral("disk is on fire.");
    // A failed allocation reads as a load's lack of memory does, never as
    // a C++ type's name.
    QTest::newRow("out of memory") << 2 << QStringLiteral("Out of memory.");
    QTest::newRow("array size beyond any memory") << 3 << QStringLiteral("Out of memory.");
  }

  void guardShowsOtherErrorsToo() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    const tarvex::SegmentSet segments;
    form->handle([&] {
      if (kind == 0) (void)segments.entry(-1);
      if (kind == 1) throw std::runtime_error("disk is on fire");
      if (kind == 2) throw std::bad_alloc();
      if (kind == 3) {
        // An array size no memory can hold: the new-expression throws
        // (std::bad_array_new_length) before any memory is asked for. Kept
        // where the compiler cannot leave the allocation out.
        volatile int size = -1;
        static long* volatile array;
        array = new long[size];
        delete[] array;
      }
    });
    QCOMPARE(shown, QStringList{text});
  }

  void causeShownBelowTheText_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cause");
    const QString path = QStringLiteral("/tmp/号码.txt");
    // Builds the error without throwing it; the slot throws it later, inside the guard. Without a
    // second argument the system error is 0, which means there is none to report.
    const auto open = [&](Cause cause, int systemError = 0) {
      return std::make_exception_ptr(EngineError::cannotOpen(enginePath(path)).because(cause, systemError));
    };
    const QString cannotOpen = QStringLiteral("Cannot open file %1.").arg(path);
    QTest::newRow("missing") << open(Cause::NotFound, ENOENT) << cannotOpen
                             << QStringLiteral("原因：文件不存在（请检查路径和文件名）。");
    QTest::newRow("held by another program") << open(Cause::HeldByOther) << cannotOpen
                                             << QStringLiteral("原因：文件正被其他程序使用，请关闭该程序后再试。");
    QTest::newRow("disk full")
        << std::make_exception_ptr(EngineError::streamWrite().because(Cause::DiskFull, ENOSPC))
        << QStringLiteral("Stream write error.") << QStringLiteral("原因：磁盘空间已满，或文件已达到大小上限。");
    // The same cause reads differently by operation: NotFound means a missing file when opening,
    // but a missing folder when creating or writing, as this row and the next one check.
    QTest::newRow("a new file's folder missing")
        << std::make_exception_ptr(EngineError::cannotCreate(enginePath(path)).because(Cause::NotFound, ENOENT))
        << QStringLiteral("Cannot create file %1.").arg(path)
        << QStringLiteral("原因：文件夹不存在，或该位置不能新建文件（请检查保存路径）。");
    QTest::newRow("the output's folder gone while saving")
        << std::make_exception_ptr(EngineError::streamWrite().because(Cause::NotFound, ENOENT))
        << QStringLiteral("Stream write error.")
        << QStringLiteral("原因：文件夹不存在，或该位置不能新建文件（请检查保存路径）。");
    QTest::newRow("no permission")
        << std::make_exception_ptr(EngineError::cannotCreate(enginePath(path)).because(Cause::AccessDenied, EACCES))
        << QStringLiteral("Cannot create file %1.").arg(path) << QStringLiteral("原因：没有访问该文件的权限。");
    QTest::newRow("a folder") << open(Cause::NotRegularFile) << cannotOpen
                              << QStringLiteral("原因：这不是普通文件（可能是文件夹或设备）。");
    QTest::newRow("UTF-16 text") << open(Cause::Utf16Text) << cannotOpen
                                 << QStringLiteral("原因：文件是 UTF-16（Unicode）文本，请另存为 ANSI 或 UTF-8 编码后再试。");
    QTest::newRow("engine out of memory") << std::make_exception_ptr(EngineError::outOfMemory())
                                          << QStringLiteral("Out of memory.") << QStringLiteral("原因：内存不足。");
    QTest::newRow("allocation failed") << std::make_exception_ptr(std::bad_alloc())
                                       << QStringLiteral("Out of memory.") << QStringLiteral("原因：内存不足。");
    QTest::newRow("array too long for memory")
        << std::make_exception_ptr(std::bad_array_new_length()) << QStringLiteral("Out of memory.")
        << QStringLiteral("原因：内存不足。");
    // With neither a known cause nor a system error the cause is empty;
    // systemTextWhenNoCauseIsKnown covers the case where a system error is there.
    QTest::newRow("cause unknown") << open(Cause::Unknown) << cannotOpen << QString();
    QTest::newRow("not an engine error")
        << std::make_exception_ptr(std::runtime_error("号码段编辑框第 3 行超过 4096 字节"))
        << QStringLiteral("号码段编辑框第 3 行超过 4096 字节。") << QString();
    // Takes the error from the engine itself instead of building one: an empty SegmentSet has no
    // first entry, so prefixLength() throws an index error for 0. The cause then explains in plain
    // words what the index text does not.
    const std::exception_ptr noSegments = [] {
      try {
        (void)tarvex::SegmentSet().prefixLength();
      } catch (...) {
        return std::current_exception();
      }
      return std::exception_ptr();
    }();
    QTest::newRow("no segments") << noSegments << QStringLiteral("List index out of bounds (0)")
                                 << QStringLiteral("原因：没有号码段：号码段文件和编辑框都是空的。");
    QTest::newRow("too many lines")
        << std::make_exception_ptr(EngineError::tooManyLines(enginePath(path), 2147483647))
        << QStringLiteral("Too many lines in file %1 (at most 2147483647)").arg(path)
        << QStringLiteral("原因：文件的行数超过一次能处理的上限（21 亿行），请把它分成几个较小的文件后再试。");
  }

  void causeShownBelowTheText() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    QFETCH(QString, cause);
    // Rethrowing inside the guard gives handle() the error with its original type, as if the
    // handler's own code had thrown it.
    form->handle([&] { std::rethrow_exception(error); });
    QCOMPARE(shown, QStringList{text});
    // The list has one entry even when no cause is known: the display is called with an empty
    // string then.
    QCOMPARE(causes, QStringList{cause});
  }

  void systemTextWhenNoCauseIsKnown() {
    form->handle([] { throw EngineError::streamWrite().because(Cause::Unknown, EIO); });
    QCOMPARE(shown, QStringList{QStringLiteral("Stream write error.")});
    QCOMPARE(causes.size(), 1);
    // Only the start is compared, since the words after the number are the system's own and differ
    // between systems.
    QVERIFY2(causes[0].startsWith(QStringLiteral("原因：系统错误 %1：").arg(EIO)), qPrintable(causes[0]));
    // Makes sure that some system text follows. With EIO as 5 the start is 10 characters long, so
    // more than 12 asks for at least three further ones.
    QVERIFY2(causes[0].size() > 12, qPrintable(causes[0]));
  }

  void realBoxShowsTheCauseBelowTheText() {
    // An empty display brings back the real message box in place of init()'s recorder.
    setErrorDisplay({});
    const QString path = dir.filePath(QStringLiteral("记事本 Unicode.txt"));
    QVERIFY(writeUtf16File(path));
    QString text;
    QString informative;
    int textBottom = -1;
    int causeTop = -1;
    DialogDriver driver;
    // Set up before the error is raised, because the box blocks in its own event loop and only a
    // timer can answer it there. A QVERIFY that fails in the answer leaves just the lambda; the
    // box then stays open until the watchdog closes it and notes its title in leftOpen.
    driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box != nullptr);
      text = box->text();
      informative = box->informativeText();
      // These are the names QMessageBox gives its own labels. If one is not found, or the lower
      // label is hidden, both positions stay -1 and the last check of the test fails.
      auto* main = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      auto* below = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      if (main && below && below->isVisible()) {
        // Both labels are measured in the box's coordinates, so the two heights can be compared,
        // and before the click, while the box is still laid out on the screen.
        textBottom = main->mapTo(box, main->rect().bottomLeft()).y();
        causeTop = below->mapTo(box, QPoint(0, 0)).y();
      }
      box->button(QMessageBox::Ok)->click();
    });
    bool handled = false;
    // Runs once QTRY_VERIFY below turns the event loop. handled becomes true only after the box is
    // closed and handle() has returned, so the values read in the answer are complete by then.
    QTimer::singleShot(0, form.get(), [&] {
      tarvex::LineList numbers;
      form->handle([&] { numbers.load(enginePath(path)); });
      handled = true;
    });
    QTRY_VERIFY(handled);
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(text, QStringLiteral("Cannot open file %1.").arg(path));
    QCOMPARE(informative, QStringLiteral("原因：文件是 UTF-16（Unicode）文本，请另存为 ANSI 或 UTF-8 编码后再试。"));
    QVERIFY2(causeTop > textBottom && textBottom >= 0, qPrintable(QStringLiteral("%1 / %2").arg(textBottom).arg(causeTop)));
  }

  void realBoxThenWindowStaysUsable() {
    setErrorDisplay({});
    const QString path = dir.filePath(QStringLiteral("no such segments.txt"));
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box != nullptr);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      // The box must belong to the window.
      QCOMPARE(box->parentWidget(), form.get());
      box->button(QMessageBox::Ok)->click();
    });
    // Raised from inside the event loop, as a click handler would be.
    bool handled = false;
    // With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, form.get(), [&] {
      tarvex::SegmentSet segments;
      form->handle([&] { segments.load(enginePath(path)); });
      handled = true;
    });
    QTRY_VERIFY(handled);
    // An entry here would mean that the watchdog, not the answer above, had closed a dialog.
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(title, QStringLiteral("Tarvex"));
    QCOMPARE(text, QStringLiteral("Cannot open file %1.").arg(path));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Still usable: no modal window left, input reaches the path field.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(form->isVisible() && form->isEnabled());
    // A field gets the keyboard focus only in an active window, and closing the box need not make
    // this one active at once.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, QStringLiteral("/tmp/n.txt"));
    QCOMPARE(form->Edit1->text(), QStringLiteral("/tmp/n.txt"));
  }

 private:
  // Hides the fixture's dir of the same name. This folder lasts as long as the test object, while
  // the fixture's is made anew for each test, so a file written here is still there for later
  // tests and names must not clash.
  QTemporaryDir dir;
  QStringList shown;
  QStringList causes;
  QWidget* shownParent = nullptr;
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
