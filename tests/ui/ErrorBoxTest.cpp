// The error display: the full-stop rule, the guard ending a handler with the
// error's text shown above the window, and a real message box that leaves
// the window usable once it is closed.

#include <memory>
#include <stdexcept>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "DialogDriver.h"
#include "engine/EngineError.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

using tarvex::EngineError;
using tarvex::ui::ErrorDisplay;
using tarvex::ui::setErrorDisplay;
using tarvex::ui::withFullStop;

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    shown.clear();
    shownParent = nullptr;
    setErrorDisplay([this](QWidget* parent, const QString& text) {
      shownParent = parent;
      shown << text;
    });
  }
  void cleanup() {
    setErrorDisplay({});
    form.reset();
  }

  void fullStopRule_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");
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
    QTest::newRow("UTF-8 character") << QByteArray("文件") << QByteArray("文件.");
    QTest::newRow("GBK trail byte") << QByteArray("\xce\xc4\xbc\xfe") << QByteArray("\xce\xc4\xbc\xfe.");
    QTest::newRow("empty") << QByteArray() << QByteArray();
  }

  void fullStopRule() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(withFullStop(text), shown);
  }

  void guardShowsTheErrorAndEndsTheHandler_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name") << QStringLiteral("missing");
    QTest::newRow("Chinese name with a blank") << QStringLiteral("号码 文件");
  }

  void guardShowsTheErrorAndEndsTheHandler() {
    QFETCH(QString, fileName);
    const QString path = dir.filePath(fileName);
    bool ranOn = false;
    form->handle([&] {
      form->NumberList->load(QFile::encodeName(path).toStdString());
      ranOn = true;
    });
    QVERIFY(!ranOn);
    QCOMPARE(shown, QStringList{QStringLiteral("Cannot open file %1.").arg(path)});
    QCOMPARE(shownParent, form.get());
    QCOMPARE(form->NumberList->count(), 0);
  }

  void guardShowsOtherErrorsToo_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("index") << 0 << QStringLiteral("List index out of bounds (-1)");
    QTest::newRow("standard error") << 1 << QStringLiteral("disk is on fire.");
    QTest::newRow("out of memory") << 2 << QStringLiteral("std::bad_alloc.");
  }

  void guardShowsOtherErrorsToo() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    form->handle([&] {
      if (kind == 0) (void)form->SegmentList->entry(-1);
      if (kind == 1) throw std::runtime_error("disk is on fire");
      if (kind == 2) throw std::bad_alloc();
    });
    QCOMPARE(shown, QStringList{text});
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
      QCOMPARE(box->parentWidget(), form.get());
      box->button(QMessageBox::Ok)->click();
    });
    // Raised from inside the event loop, as a click handler would be.
    bool handled = false;
    QTimer::singleShot(0, form.get(), [&] {
      form->handle([&] { form->SegmentList->load(QFile::encodeName(path).toStdString()); });
      handled = true;
    });
    QTRY_VERIFY(handled);
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(title, QStringLiteral("Tarvex"));
    QCOMPARE(text, QStringLiteral("Cannot open file %1.").arg(path));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // Still usable: no modal window left, input reaches the path field.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(form->isVisible() && form->isEnabled());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, QStringLiteral("/tmp/n.txt"));
    QCOMPARE(form->Edit1->text(), QStringLiteral("/tmp/n.txt"));
  }

 private:
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  QStringList shown;
  QWidget* shownParent = nullptr;
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
