// The file dialogs and the two choosers: the dialogs' titles, filter,
// suffix and options; a chooser accepted with an existing file or a new
// name, and cancelled; each dialog showing the name chosen last in it; the
// save dialog replacing a file without asking; no completion list left
// behind by a dialog.

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"
#include "ui/Unit1.h"

namespace {

QLineEdit* nameField(QWidget* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

}  // namespace

class FileChooserTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    openWindow();
  }
  void cleanup() { closeWindow(); }

  void dialogs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("save");
    QTest::newRow("numbers file") << "OpenDialog1" << "打开待处理号码文件" << false;
    QTest::newRow("segment file") << "OpenDialog2" << "打开错误的号码文件" << false;
    QTest::newRow("output file") << "SaveDialog1" << "处理后数据保存为" << true;
  }

  void dialogs() {
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, save);
    auto* d = form->findChild<QFileDialog*>(name);
    QVERIFY(d != nullptr);
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(d->fileMode(), QFileDialog::AnyFile);  // names that do not exist are fine
    QCOMPARE(d->nameFilters(), QStringList{QStringLiteral("TextFiles(*.txt)")});
    QCOMPARE(d->defaultSuffix(), QStringLiteral("txt"));
    QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(d->testOption(QFileDialog::DontConfirmOverwrite), save);
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QCOMPARE(d->parentWidget(), form.get());
    QVERIFY(!d->isVisible());
  }

  void choosers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("field");
    QTest::newRow("numbers") << "SpeedButton2" << "OpenDialog1" << "Edit1";
    QTest::newRow("segments") << "SpeedButton3" << "OpenDialog2" << "Edit2";
  }

  void choosers() {
    QFETCH(QString, button);
    QFETCH(QString, dialog);
    QFETCH(QString, field);
    auto* b = form->findChild<QToolButton*>(button);
    auto* d = form->findChild<QFileDialog*>(dialog);
    auto* edit = form->findChild<QLineEdit*>(field);
    QVERIFY(b && d && edit);

    // An existing file.
    const QString existing = dir.filePath(QStringLiteral("号码 1.txt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(choose(b, d, existing), QString());
    QCOMPARE(edit->text(), QDir::toNativeSeparators(existing));

    // Reopened, it shows that name; a new name without extension gets ".txt".
    QString shownName;
    QString shownDir;
    const QString fresh = dir.filePath(QStringLiteral("新的号码"));
    QCOMPARE(choose(b, d, fresh, &shownName, &shownDir), QString());
    QCOMPARE(shownName, QStringLiteral("号码 1.txt"));
    QCOMPARE(shownDir, dir.path());
    QCOMPARE(edit->text(), QDir::toNativeSeparators(fresh + QStringLiteral(".txt")));

    // Cancelled after typing: the field and the remembered name stay.
    edit->setText(QStringLiteral("typed by hand"));
    QCOMPARE(choose(b, d, dir.filePath(QStringLiteral("other.txt")), nullptr, nullptr, true), QString());
    QCOMPARE(edit->text(), QStringLiteral("typed by hand"));
    QCOMPARE(choose(b, d, QString(), &shownName, &shownDir, true), QString());
    QCOMPARE(shownName, QStringLiteral("新的号码.txt"));
    QCOMPARE(edit->text(), QStringLiteral("typed by hand"));
  }

  // Before any name is chosen in it, a dialog opens in the folder of the
  // file its field names, or in the documents folder; never in the folder
  // the program started in.
  void startFolder_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("edit1");  // %dir: the test's folder
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<bool>("documents");  // the documents folder exists
    QTest::addColumn<QString>("opens");   // %docs, %home
    QTest::newRow("numbers, empty field") << "OpenDialog1" << "" << "" << true << "%docs";
    QTest::newRow("numbers, a full path") << "OpenDialog1" << "%dir/sub/号码.txt" << "" << true << "%dir/sub";
    QTest::newRow("numbers, a file not there yet") << "OpenDialog1" << "%dir/new.txt" << "" << true << "%dir";
    QTest::newRow("numbers, a folder not there") << "OpenDialog1" << "%dir/gone/x.txt" << "" << true << "%docs";
    QTest::newRow("numbers, a relative name") << "OpenDialog1" << "号码.txt" << "" << true << "%docs";
    QTest::newRow("segments, its own field") << "OpenDialog2" << "%dir/号码.txt" << "%dir/sub/段.txt" << true
                                             << "%dir/sub";
    QTest::newRow("output, the numbers file's folder") << "SaveDialog1" << "%dir/sub/号码.txt" << "" << true
                                                       << "%dir/sub";
    QTest::newRow("output, nothing named") << "SaveDialog1" << "" << "%dir/sub/段.txt" << true << "%docs";
#ifndef Q_OS_WIN
    QTest::newRow("no documents folder: home") << "OpenDialog1" << "" << "" << false << "%home";
#endif
  }

  void startFolder() {
    QFETCH(QString, dialog);
    QFETCH(QString, edit1);
    QFETCH(QString, edit2);
    QFETCH(bool, documents);
    QFETCH(QString, opens);
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
#ifdef Q_OS_WIN
    Q_UNUSED(documents)  // Windows always has a documents folder: no row goes without
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString home = QDir::homePath();
#else
    // A home of the row's own, with or without its documents folder.
    const QTemporaryDir homeDir;
    QVERIFY(homeDir.isValid());
    const QString home = homeDir.path();
    const QString docs = home + QStringLiteral("/Documents");
    if (documents) QVERIFY(QDir().mkpath(docs));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    const auto restore = qScopeGuard([&] {
      qputenv("HOME", oldHome);
      if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
      else qputenv("XDG_CONFIG_HOME", oldConfig);
    });
#endif
    const auto expand = [&](QString text) {
      return text.replace(QLatin1String("%dir"), dir.path())
          .replace(QLatin1String("%docs"), docs)
          .replace(QLatin1String("%home"), home);
    };
    form->Edit1->setText(QDir::toNativeSeparators(expand(edit1)));
    form->Edit2->setText(QDir::toNativeSeparators(expand(edit2)));
    auto* d = form->findChild<QFileDialog*>(dialog);
    QString shownDir;
    DialogDriver driver;
    driver.whenShown([d] { return d; }, [&](QWidget*) {
      shownDir = d->directory().absolutePath();
      answerFileDialog(d, QString(), true);
    });
    QCOMPARE(form->runFileDialog(d), QString());
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(shownDir, QDir(expand(opens)).absolutePath());
  }

  void saveDialogReplacesWithoutAsking() {
    const QString existing = dir.filePath(QStringLiteral("out.txt"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    DialogDriver driver;
    driver.whenShown([this] { return form->SaveDialog1; },
                     [&](QWidget*) { answerFileDialog(form->SaveDialog1, existing); });
    QCOMPARE(form->runFileDialog(form->SaveDialog1), existing);
    QCOMPARE(driver.leftOpen, QStringList());
  }

  // A name typed with the completion list open and confirmed with Enter:
  // once the dialog has closed, no completion list is left over the window
  // to swallow the next click, not even when its folder finishes loading.
  void noCompletionListLeftOver() {
    for (const char* name : {"seg1.txt", "seg2.txt", "segs.txt"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    bool listShown = false;
    DialogDriver driver;
    driver.whenShown([this] { return form->OpenDialog2; }, [&](QWidget*) {
      QLineEdit* name = nameField(form->OpenDialog2);
      QApplication::setActiveWindow(form->OpenDialog2);
      name->setFocus(Qt::MouseFocusReason);
      name->clear();
      QTest::keyClicks(name, dir.path() + QStringLiteral("/se"));
      listShown = QTest::qWaitFor([] { return visibleCompletionList() != nullptr; }, 5000);
      if (QWidget* list = visibleCompletionList()) QTest::keyClick(list, Qt::Key_Return);
      if (form->OpenDialog2->isVisible()) QTest::keyClick(name, Qt::Key_Return);
    });
    form->SpeedButton3->click();
    QVERIFY2(listShown, "the completion list never showed, so nothing was tested");
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(form->Edit2->text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("se.txt"))));
    QTRY_VERIFY(visibleCompletionList() == nullptr);
    QTest::qWait(300);  // time for a late folder listing to bring it back
    QVERIFY(visibleCompletionList() == nullptr);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

 private:
  static QWidget* visibleCompletionList() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w->windowType() == Qt::Popup) return w;
    }
    return nullptr;
  }

  // Clicks the chooser button and answers its dialog: types `typed` into
  // the name field (unless empty) and presses Return, or Escape to cancel.
  // Reports the name and folder the dialog opened with. Returns the titles
  // of any window left open (empty when all went as expected).
  QString choose(QToolButton* button, QFileDialog* dialog, const QString& typed,
                 QString* shownName = nullptr, QString* shownDir = nullptr, bool cancel = false) {
    DialogDriver driver;
    driver.whenShown([dialog] { return dialog; }, [&](QWidget*) {
      QLineEdit* name = nameField(dialog);
      if (shownName) *shownName = name->text();
      if (shownDir) *shownDir = dialog->directory().absolutePath();
      answerFileDialog(dialog, typed, cancel);
    });
    button->click();
    return driver.leftOpen.join(QLatin1Char(','));
  }

  QTemporaryDir dir;
};

QTEST_MAIN(FileChooserTest)
#include "FileChooserTest.moc"
