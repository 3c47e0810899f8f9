// The user's own segment data in the place dialog: 导入归属地数据… reads a
// table (UTF-8 or GB18030) into the data in use, keeps its copy with the
// user's application data (inside the test's own folders) and names it
// below the counts; a refused table changes nothing and says which line is
// wrong; 恢复内置数据 goes back; the copy is used again after a restart;
// 导出归属地数据… writes the data in use; the window fills the editor from it.

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "PlaceChooserDriver.h"
#include "engine/atlas/SegmentData.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"
#include "ui/PlaceChooserDialog.h"
#include "ui/SegmentDataStore.h"
#include "ui/Unit1.h"

using tarvex::AtlasChoice;
using tarvex::ui::PlaceChooserDialog;

namespace {

const QString kCountry = QStringLiteral("全国");
// 1381500,江苏,苏州工业园区,移动 and 1381501,浙江,杭州,电信
const QByteArray kTable = QByteArrayLiteral("号段,省份,城市,运营商\r\n1381500,江苏,苏州工业园区,移动\r\n1381501,浙江,杭州,电信\r\n");
const QByteArray kGb18030Table = QByteArrayLiteral(
    "1381500,\xBD\xAD\xCB\xD5,\xCB\xD5\xD6\xDD\xB9\xA4\xD2\xB5\xD4\xB0\xC7\xF8,\xD2\xC6\xB6\xAF\r\n");
const QStringList kPark = {kCountry, QStringLiteral("江苏省"), QStringLiteral("苏州工业园区")};

QString builtInLabel() {
  return QStringLiteral("归属地数据：") + QString::fromStdString(tarvex::SegmentAtlas::builtInLabelChinese());
}

QString importedLabel(const QString& file, int segments) {
  return QStringLiteral("归属地数据：%1（%2 个号段）与 ").arg(file).arg(segments) +
         QString::fromStdString(tarvex::SegmentAtlas::builtInLabelChinese());
}

// Where the window keeps an imported table: with the application's data.
QString keptFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("segment-data"));
}

QStringList keptFiles() { return QDir(keptFolder()).entryList(QDir::Files); }

}  // namespace

class SegmentDataDialogTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    // Nothing an earlier test kept (under Wine the folder outlives the test).
    QDir(keptFolder()).removeRecursively();
    openWindow();
  }
  void cleanup() {
    dialog.reset();
    closeWindow();
    QDir(keptFolder()).removeRecursively();
  }

  // The copy lives in the store's folder, which is the test's own.
  void keptWithTheApplicationsData() {
    QCOMPARE(form->segmentData().folder(), keptFolder());
#ifndef Q_OS_WIN
    const QString own = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!own.isEmpty());
    QVERIFY2(keptFolder().startsWith(own + "/"), qPrintable(keptFolder()));
#endif
  }

  void import_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("segments");
    QTest::newRow("UTF-8, a header") << "号段.csv" << kTable << 2;
    QTest::newRow("UTF-8 with its mark") << "marked.csv" << QByteArray("\xEF\xBB\xBF" + kTable) << 2;
    QTest::newRow("GB18030, no header") << "gb.txt" << kGb18030Table << 1;
  }

  // The table's segments are in the tree and in what a choice gives, the
  // label names the file, and its copy is kept.
  void import() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, segments);
    show();
    QCOMPARE(label()->text(), builtInLabel());
    QVERIFY(!button("RestoreButton")->isEnabled());
    QVERIFY(chooser::entry(dialog.get(), kPark) == nullptr);

    QVERIFY(importFile(file, bytes));
    QCOMPARE(errors->texts, QStringList());
    QCOMPARE(label()->text(), importedLabel(file, segments));
    QVERIFY(button("RestoreButton")->isEnabled());
    QTreeWidgetItem* park = chooser::entry(dialog.get(), kPark);
    QVERIFY(park != nullptr);
    QCOMPARE(park->text(1), QStringLiteral("1"));
    park->setCheckState(0, Qt::Checked);
    QCOMPARE(PlaceChooserDialog::segmentsOf(*dialog->atlas(), dialog->choice()), std::vector<std::string>{"1381500"});
    QCOMPARE(keptFiles(), QStringList{file});
    QFile kept(QDir(keptFolder()).filePath(file));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
  }

  void refusedImportChangesNothing_data() {
    QTest::addColumn<bool>("importedBefore");
    QTest::newRow("the built-in data") << false;
    QTest::newRow("a table imported before") << true;
  }

  // The error names the file, the line and the reason; the data, the
  // label and the kept copy stay as they were.
  void refusedImportChangesNothing() {
    QFETCH(bool, importedBefore);
    show();
    if (importedBefore) QVERIFY(importFile("good.csv", kTable));
    const QString before = label()->text();
    const QStringList keptBefore = keptFiles();
    const auto atlasBefore = dialog->atlas();

    QVERIFY(importFile("bad.csv", "1381500,江苏,南京,移动\r\n1381501,火星,南京,移动\r\n"));
    QCOMPARE(errors->texts, QStringList{QStringLiteral("归属地数据 %1 第 2 行：未知的省份“火星”。")
                                            .arg(QDir::toNativeSeparators(path("bad.csv")))});
    QCOMPARE(errors->causes, QStringList{QString()});
    QCOMPARE(label()->text(), before);
    QCOMPARE(keptFiles(), keptBefore);
    QCOMPARE(dialog->atlas(), atlasBefore);
    QCOMPARE(chooser::entry(dialog.get(), kPark) != nullptr, importedBefore);
    QVERIFY(button("ImportButton")->isEnabled());
  }

  // Back to the built-in data: the copy goes, the places the table made go,
  // the ticks on the others stay.
  void restore() {
    show();
    QVERIFY(importFile("号段.csv", kTable));
    chooser::entry(dialog.get(), kPark)->setCheckState(0, Qt::Checked);
    chooser::entry(dialog.get(), {kCountry, "江苏省", "南京市"})->setCheckState(0, Qt::Checked);

    button("RestoreButton")->click();
    QCOMPARE(errors->texts, QStringList());
    QCOMPARE(label()->text(), builtInLabel());
    QVERIFY(!button("RestoreButton")->isEnabled());
    QCOMPARE(keptFiles(), QStringList());
    QVERIFY(chooser::entry(dialog.get(), kPark) == nullptr);
    QCOMPARE(chooser::entry(dialog.get(), {kCountry, "江苏省", "南京市"})->checkState(0), Qt::Checked);
    QCOMPARE(PlaceChooserDialog::segmentsOf(*dialog->atlas(), dialog->choice()),
             chooser::segmentsIn({{kCountry, "江苏省", "南京市"}}, chooser::kCarrierNames));
  }

  // The kept table is the data in use from the next start on.
  void keptAfterARestart() {
    show();
    QVERIFY(importFile("号段.csv", kTable));
    dialog.reset();
    closeWindow();

    openWindow();
    QTRY_COMPARE(form->segmentData().label(), importedLabel("号段.csv", 2));
    QVERIFY(!form->segmentData().busy());
    show();
    QCOMPARE(label()->text(), importedLabel("号段.csv", 2));
    QVERIFY(chooser::entry(dialog.get(), kPark) != nullptr);
  }

  // A kept table that no longer reads (changed by hand) leaves the
  // built-in data in use and says why; 恢复内置数据 removes it.
  void keptTableThatNoLongerReads() {
    dialog.reset();
    closeWindow();
    QVERIFY(QDir().mkpath(keptFolder()));
    QFile broken(QDir(keptFolder()).filePath(QStringLiteral("号段.csv")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("13800,江苏,南京,移动\r\n");
    broken.close();

    ErrorRecorder early;  // the load may end before the window's recorder is there
    openWindow();
    QTRY_VERIFY(!form->segmentData().busy());
    const QStringList said = early.texts + errors->texts;
    QCOMPARE(said, QStringList{QStringLiteral("归属地数据 %1 第 1 行：号段“13800”不是 7 位手机号段。")
                                   .arg(QDir::toNativeSeparators(broken.fileName()))});
    QCOMPARE(form->segmentData().label(), builtInLabel());
    // Restoring the built-in data removes the copy, so the next start is quiet.
    show();
    QVERIFY(button("RestoreButton")->isEnabled());
    button("RestoreButton")->click();
    QCOMPARE(keptFiles(), QStringList());
    QVERIFY(!button("RestoreButton")->isEnabled());
    QCOMPARE(label()->text(), builtInLabel());
    // While `early` still stands in for the error box.
    dialog.reset();
    closeWindow();
  }

  // What is written is the data in use, imported table and all.
  void exportWritesTheDataInUse() {
    show();
    QVERIFY(importFile("号段.csv", kTable));
    const QString target = path("导出.csv");
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); },
                     [&](QWidget* w) { answerFileDialog(qobject_cast<QFileDialog*>(w), target); });
    button("ExportButton")->click();
    QTRY_VERIFY(!form->segmentData().busy());
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(errors->texts, QStringList());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const std::string csv = tarvex::segmentDataCsv(*dialog->atlas());
    QVERIFY(written.readAll() == QByteArray::fromStdString(csv));
    QVERIFY(csv.find("\r\n1381500,江苏省,苏州工业园区,中国移动\r\n") != std::string::npos);
  }

  void fileDialogsNameTheData_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("import") << QByteArray("ImportButton") << "导入归属地数据"
                            << QStringList{QStringLiteral("归属地数据 (*.csv *.txt)"), QStringLiteral("所有文件 (*)")}
                            << "";
    QTest::newRow("export") << QByteArray("ExportButton") << "导出归属地数据" << QStringList{QStringLiteral("CSV 文件 (*.csv)")}
                            << "归属地数据.csv";
  }

  // The file dialogs call the table what the buttons do; cancelling them
  // changes nothing.
  void fileDialogsNameTheData() {
    QFETCH(QByteArray, object);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    QFETCH(QString, proposed);
    show();
    QString seenTitle;
    QStringList seenFilters;
    QString seenName;
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); },
                     [&](QWidget* w) {
                       auto* files = qobject_cast<QFileDialog*>(w);
                       seenTitle = files->windowTitle();
                       seenFilters = files->nameFilters();
                       seenName = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                       answerFileDialog(files, QString(), true);
                     });
    button(object.constData())->click();
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenFilters, filters);
    QCOMPARE(seenName, proposed);
    QCOMPARE(errors->texts, QStringList());
    QCOMPARE(label()->text(), builtInLabel());
  }

  void exportRefused() {
    show();
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); },
                     [&](QWidget* w) { answerFileDialog(qobject_cast<QFileDialog*>(w), path("no-folder/x.csv")); });
    button("ExportButton")->click();
    QTRY_COMPARE(errors->texts.size(), 1);
    QVERIFY2(errors->texts.first().startsWith(QStringLiteral("Cannot create file")), qPrintable(errors->texts.first()));
    QVERIFY(!QFile::exists(path("no-folder")));
  }

  // Through the window: the chooser shows the data in use and the editor
  // gets its segments.
  void windowFillsTheEditorFromTheDataInUse() {
    bool imported = false;
    QVERIFY(form->segmentData().importTable(writeTable("号段.csv", kTable), [&](const std::exception_ptr& error) {
      imported = error == nullptr;
    }));
    QTRY_VERIFY(imported);
    bool ran = false;
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* w) {
      auto* d = qobject_cast<PlaceChooserDialog*>(w);
      QVERIFY(d != nullptr);
      ran = true;
      QCOMPARE(d->findChild<QLabel*>(QStringLiteral("DataLabel"))->text(), importedLabel("号段.csv", 2));
      chooser::entry(d, kPark)->setCheckState(0, Qt::Checked);
      d->findChild<QPushButton*>(QStringLiteral("ReplaceButton"))->click();
    });
    form->PlaceChooserAction->trigger();
    QTRY_VERIFY(ran);
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("1381500"));
    QCOMPARE(driver.leftOpen, QStringList());
  }

 private:
  void show() {
    dialog = std::make_unique<PlaceChooserDialog>(chooser::kWindowDefault, form->segmentData(), form.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  }
  QLabel* label() { return dialog->findChild<QLabel*>(QStringLiteral("DataLabel")); }
  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }

  QString writeTable(const QString& file, const QByteArray& bytes) {
    QFile out(path(file.toUtf8().constData()));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
    return out.fileName();
  }

  // Writes the table into the test's folder and imports it through the
  // button and its file dialog; true once the import has ended.
  bool importFile(const QString& file, const QByteArray& bytes) {
    const QString table = writeTable(file, bytes);
    if (table.isEmpty()) return false;
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activeModalWidget(); },
                     [&](QWidget* w) { answerFileDialog(qobject_cast<QFileDialog*>(w), table); });
    button("ImportButton")->click();
    return QTest::qWaitFor([&] { return !form->segmentData().busy(); }) && driver.leftOpen.isEmpty();
  }

  std::unique_ptr<PlaceChooserDialog> dialog;
};

QTEST_MAIN(SegmentDataDialogTest)
#include "SegmentDataDialogTest.moc"
