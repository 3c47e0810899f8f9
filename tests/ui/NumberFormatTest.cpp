// 号码格式 in the window: the dialog's choices give the form, normalize
// offered only with another choice, the preview of the file's first lines
// following the choice (and saying when there is no line); the choice kept
// for a new window and named in the numbers field's tooltip; the window's
// run, the distribution's count and its split reading numbers that way; the
// advice after a run that kept nothing, once per file and choice.

#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/NumberDistributionDialog.h"
#include "ui/NumberFormatDialog.h"
#include "ui/SegmentDataStore.h"
#include "ui/Unit1.h"

using tarvex::NumberForm;
using tarvex::ui::NumberDistributionDialog;
using tarvex::ui::NumberFormatDialog;

// Checks how a choice of number form travels from the dialog's controls to the dialog's preview,
// the window's settings and the jobs that read a numbers file. Data rows build a NumberForm with
// makeForm(), choose() puts it into the controls, and the outcome is read back as text, table rows
// or file bytes. Tests of the window go through chooseInWindow(), which opens the dialog by the
// window's own action. init() clears the kept settings and opens a new window for each data row,
// so a choice outlives a window only inside one test. The metatype declared here lets QTest
// columns hold a NumberForm.
Q_DECLARE_METATYPE(tarvex::NumberForm)

namespace {

// Column 0 stands for no column at all, and a '\0' delimiter leaves the separator to be found in
// the file. The defaults therefore give a form that reads whole lines.
NumberForm makeForm(bool national, std::size_t column = 0, char delimiter = '\0', bool normalize = false) {
  NumberForm form;
  form.national = national;
  form.column = column;
  form.delimiter = delimiter;
  form.normalize = normalize;
  return form;
}

// Covers the four fields makeForm() sets. A field added to the form must be added here and in
// formText(), or a difference in it would pass unnoticed.
bool sameForm(const NumberForm& a, const NumberForm& b) {
  return a.national == b.national && a.column == b.column && a.delimiter == b.delimiter &&
         a.normalize == b.normalize;
}

// Compared as text so that a failure prints both forms in full. The delimiter is written as its
// character code because a tab or '\0' would not show: column 3 with a semicolon reads "column=3
// delimiter=59".
QString formText(const NumberForm& f) {
  return QStringLiteral("national=%1 column=%2 delimiter=%3 normalize=%4")
      .arg(f.national)
      .arg(f.column)
      .arg(static_cast<int>(f.delimiter))
      .arg(f.normalize);
}

// Sets the dialog's controls to `form`, as a user would tick them.
void choose(NumberFormatDialog& dialog, const NumberForm& form) {
  // The order matters when the dialog already holds a form: unticking the last of these two boxes
  // also clears the normalize box, so that one is set at the end.
  dialog.findChild<QCheckBox*>(QStringLiteral("NationalBox"))->setChecked(form.national);
  dialog.findChild<QCheckBox*>(QStringLiteral("ColumnBox"))->setChecked(form.column != 0);
  // Without a column the spin box and the separator list stay as they are. The spin box starts at
  // 1 and could not take the 0 anyway.
  if (form.column != 0) {
    dialog.findChild<QSpinBox*>(QStringLiteral("ColumnNumber"))->setValue(static_cast<int>(form.column));
    // The list's entry 0 is the automatic one and the separators follow in the order of this
    // string, hence the + 1: a comma is found at 0 and gives entry 1, a semicolon at 2 gives entry
    // 3, a bar at 3 gives entry 4.
    const int index = QStringLiteral(",\t;|").indexOf(QChar::fromLatin1(form.delimiter)) + 1;
    dialog.findChild<QComboBox*>(QStringLiteral("DelimiterChoice"))->setCurrentIndex(form.delimiter == '\0' ? 0 : index);
  }
  dialog.findChild<QCheckBox*>(QStringLiteral("NormalizeBox"))->setChecked(form.normalize);
}

// The preview's rows as "原文|比较的号码|手机号码".
QStringList previewRows(const NumberFormatDialog& dialog) {
  const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("FormPreview"));
  QStringList rows;
  // Each cell is read through its item, so the dialog has to set one even where the text is empty,
  // as for the number of a header line. The line number goes in front with a colon and the other
  // columns are joined by bars, giving "2: 13491234567|13491234567|是".
  for (int r = 0; r < table->rowCount(); ++r) {
    QStringList cells;
    for (int c = NumberFormatDialog::kTextColumn; c < NumberFormatDialog::kPreviewColumns; ++c) {
      cells << table->item(r, c)->text();
    }
    rows << table->item(r, NumberFormatDialog::kLineColumn)->text() + QStringLiteral(": ") + cells.join(u'|');
  }
  return rows;
}

QString previewNote(const NumberFormatDialog& dialog) {
  return dialog.findChild<QLabel*>(QStringLiteral("PreviewNote"))->text();
}

// While it lives, closes every message box the window shows, telling each.
class BoxCloser {
 public:
  // A modal box runs its own event loop, in which this timer still fires every 10 ms, so the box
  // gets closed while the code that showed it is waiting. The callback is copied into the
  // connection, but what it captures by reference has to outlive this object.
  explicit BoxCloser(std::function<void(QMessageBox*)> seen) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [seen] {
      // Modal dialogs of other kinds are left alone. The callback runs before close(), while the
      // box still has its text to give.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen(box);
        box->close();
      }
    });
    poll_.start();
  }

 private:
  QTimer poll_;
};

}  // namespace

class NumberFormatTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  // Runs once, ahead of the first init(). That order is needed because a changed path does not
  // reach QSettings objects that already exist, and the window opened by init() reads its settings
  // from it.
  void initTestCase() {
    QVERIFY(settingsDir.isValid());
    // The window keeps its choice in the user's settings: here, in a folder
    // of this test's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  }
  void init() {
    // Cleared before the window opens, or a form kept by an earlier row would be loaded into this
    // one's window.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvex"), QStringLiteral("Tarvex")).clear();
    openWindow(Shown::Active);
  }
  // QTest calls this after a failed row too, so a test that returned early leaves no window behind
  // for the next.
  void cleanup() { closeWindow(); }

  // Each row expects exactly the form it chose. Normalize is set only in rows that also have a
  // national or a column choice, since on its own it is dropped, as normalizeOnlyWithAForm()
  // checks.
  void choicesGiveTheForm_data() {
    QTest::addColumn<NumberForm>("chosen");
    QTest::addColumn<NumberForm>("expected");
    QTest::newRow("nothing") << makeForm(false) << makeForm(false);
    QTest::newRow("national") << makeForm(true) << makeForm(true);
    QTest::newRow("national, normalize") << makeForm(true, 0, '\0', true) << makeForm(true, 0, '\0', true);
    QTest::newRow("column 3, semicolon") << makeForm(false, 3, ';') << makeForm(false, 3, ';');
    // The top of the spin box's range, together with a separator that cannot be seen when printed.
    QTest::newRow("column 999, tab") << makeForm(false, 999, '\t') << makeForm(false, 999, '\t');
    QTest::newRow("column 2 found, national, normalize")
        << makeForm(true, 2, '\0', true) << makeForm(true, 2, '\0', true);
    QTest::newRow("column 1, bar") << makeForm(false, 1, '|') << makeForm(false, 1, '|');
  }

  // Goes both ways: controls to form in the first dialog, then form to controls and back in the
  // second. No file is named, as the preview plays no part here.
  void choicesGiveTheForm() {
    QFETCH(NumberForm, chosen);
    QFETCH(NumberForm, expected);
    NumberFormatDialog dialog(NumberForm{}, QString(), form.get());
    choose(dialog, chosen);
    QCOMPARE(formText(dialog.form()), formText(expected));
    // And a dialog opened on it shows it again.
    NumberFormatDialog again(expected, QString(), form.get());
    QCOMPARE(formText(again.form()), formText(expected));
  }

  // Walks one dialog through the states in order; each step relies on the ticks left by the one
  // before.
  void normalizeOnlyWithAForm() {
    NumberFormatDialog dialog(NumberForm{}, QString(), form.get());
    auto* national = dialog.findChild<QCheckBox*>(QStringLiteral("NationalBox"));
    auto* column = dialog.findChild<QCheckBox*>(QStringLiteral("ColumnBox"));
    auto* normalize = dialog.findChild<QCheckBox*>(QStringLiteral("NormalizeBox"));
    auto* number = dialog.findChild<QSpinBox*>(QStringLiteral("ColumnNumber"));
    QVERIFY(!normalize->isEnabled());
    QVERIFY(!number->isEnabled());
    national->setChecked(true);
    QVERIFY(normalize->isEnabled());
    normalize->setChecked(true);
    // Takes away the only choice while normalize is ticked. The box must be cleared as well as
    // disabled, or the form would still carry it.
    national->setChecked(false);
    QVERIFY(!normalize->isEnabled());
    QVERIFY(!normalize->isChecked());
    // A column alone is enough to offer normalize again, and it also opens the number field.
    column->setChecked(true);
    QVERIFY(normalize->isEnabled());
    QVERIFY(number->isEnabled());
    // The lower bound has to stay above 0, because a column of 0 means that none is chosen.
    QCOMPARE(number->minimum(), 1);
    QCOMPARE(number->maximum(), 999);
    // Ticked with nothing to read, it is no part of the form.
    NumberFormatDialog plain(makeForm(false, 0, '\0', true), QString(), form.get());
    QVERIFY(!plain.form().normalize);
  }

  void previewShowsEachLinesNumber_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NumberForm>("chosen");
    QTest::addColumn<QStringList>("rows");
    // Four lines ended in three ways, by \r\n, \n and a lone \r, with the last one not ended at
    // all. Each must come out as a row of its own.
    const QByteArray contacts = "+86 138 1500 1234\r\n13491234567\n0086-177-2600-1234\rabc";
    QTest::newRow("plain") << contacts << makeForm(false)
                           << QStringList{"1: +86 138 1500 1234|+86 138 1500 1234|否", "2: 13491234567|13491234567|是",
                                          "3: 0086-177-2600-1234|0086-177-2600-1234|否", "4: abc|abc|否"};
    // Compared nationally, 0086-177-2600-1234 loses the prefix and the dashes and becomes
    // 17726001234, which is a mobile number. Text such as abc has nothing to strip and stays as it
    // is.
    QTest::newRow("national") << contacts << makeForm(true)
                              << QStringList{"1: +86 138 1500 1234|13815001234|是", "2: 13491234567|13491234567|是",
                                             "3: 0086-177-2600-1234|17726001234|是", "4: abc|abc|否"};
    const QByteArray table = "姓名,手机\r\n张三,13815001234\r\n李四\r\n王五,\"+86 134 9123 4567\"\r\n";
    // Three cases in one table: a first line without a number in the column is marked as the
    // header, a later line that lacks the column has an empty number and counts as not mobile, and
    // a quoted field loses its quotes but keeps its blanks and +86.
    QTest::newRow("column 2, header") << table << makeForm(false, 2)
                                      << QStringList{"1: 姓名,手机||表头", "2: 张三,13815001234|13815001234|是",
                                                     "3: 李四||否",
                                                     "4: 王五,\"+86 134 9123 4567\"|+86 134 9123 4567|否"};
    QTest::newRow("column 2, header, national")
        << table << makeForm(true, 2)
        << QStringList{"1: 姓名,手机||表头", "2: 张三,13815001234|13815001234|是", "3: 李四||否",
                       "4: 王五,\"+86 134 9123 4567\"|13491234567|是"};
    // Here the separator is named rather than found. The second line shows that a short value in
    // the column is still given as the number, only not as a mobile one.
    QTest::newRow("column 1, semicolon given") << QByteArray("13815001234;x\n1;2\n") << makeForm(false, 1, ';')
                                               << QStringList{"1: 13815001234;x|13815001234|是", "2: 1;2|1|否"};
    // GB18030 text, as Excel saves it: shown as the user reads it.
    QTest::newRow("column 2, GB18030") << QByteArray("\xd5\xc5\xc8\xfd\t13815001234\n") << makeForm(false, 2, '\t')
                                       << QStringList{"1: 张三\t13815001234|13815001234|是"};
  }

  // The preview follows the choice made in the dialog.
  void previewShowsEachLinesNumber() {
    QFETCH(QByteArray, text);
    QFETCH(NumberForm, chosen);
    QFETCH(QStringList, rows);
    QVERIFY(writeBytes(path("n.txt"), text));
    // The dialog opens on a plain form and is changed afterwards, so the rows are right only if
    // the preview is rebuilt when the controls change.
    NumberFormatDialog dialog(NumberForm{}, path("n.txt"), form.get());
    choose(dialog, chosen);
    QCOMPARE(previewRows(dialog), rows);
    // The note counts the lines really shown, not the most the preview could show.
    QVERIFY(previewNote(dialog).startsWith(QStringLiteral("号码文件的前 %1 行").arg(rows.size())));
  }

  void previewShowsTheFirstLinesOnly() {
    QByteArray text;
    // Starting at 10 keeps the ending at two digits, so that each of the 30 numbers has eleven.
    // The twentieth line has i = 19 and ends in 29, which is the last row expected below.
    for (int i = 0; i < 30; ++i) text += "138150012" + QByteArray::number(10 + i) + "\n";
    QVERIFY(writeBytes(path("n.txt"), text));
    NumberFormatDialog dialog(NumberForm{}, path("n.txt"), form.get());
    QCOMPARE(previewRows(dialog).size(), NumberFormatDialog::kPreviewLines);
    QCOMPARE(previewRows(dialog).last(), QStringLiteral("20: 13815001229|13815001229|是"));
  }

  void previewSaysWhenThereIsNoLine_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("note");
    QTest::newRow("no file named") << QString() << "还没有选择号码文件。";
    QTest::newRow("missing") << "missing.txt" << "找不到号码文件。";
    QTest::newRow("empty") << "empty.txt" << "号码文件是空的。";
  }

  void previewSaysWhenThereIsNoLine() {
    QFETCH(QString, file);
    QFETCH(QString, note);
    QVERIFY(writeBytes(path("empty.txt"), ""));
    // An empty name must reach the dialog empty, since path() would turn it into a path in the
    // test's folder. The form has a choice in it, so the note is seen to depend on the file alone.
    NumberFormatDialog dialog(makeForm(true), file.isEmpty() ? file : path(file.toUtf8().constData()), form.get());
    QCOMPARE(previewNote(dialog), note);
    QVERIFY(previewRows(dialog).isEmpty());
  }

  // What 确定 accepts is the window's form, named in the numbers field's
  // tooltip and kept for a new window; 取消 changes nothing.
  void choiceIsKeptForANewWindow() {
    // A plain form leaves the tooltip empty, which is also what accepting one at the end has to
    // restore.
    QCOMPARE(form->Edit1->toolTip(), QString());
    QVERIFY(chooseInWindow(makeForm(true, 2), true));
    QVERIFY(sameForm(form->numberForm(), makeForm(true, 2)));
    const QString named = QStringLiteral("号码格式：按国内号码比较，第 2 列（自动识别分隔符）");
    QCOMPARE(form->Edit1->toolTip(), named);
    // Chooses a plain form and then cancels, so the form accepted before must still be there.
    QVERIFY(chooseInWindow(makeForm(false), false));
    QVERIFY(sameForm(form->numberForm(), makeForm(true, 2)));

    // Reopened directly instead of through init(), which would clear the settings this test
    // depends on.
    closeWindow();
    openWindow(Shown::Active);
    QVERIFY(sameForm(form->numberForm(), makeForm(true, 2)));
    QCOMPARE(form->Edit1->toolTip(), named);
    QVERIFY(chooseInWindow(makeForm(false, 3, ';', true), true));
    QCOMPARE(form->Edit1->toolTip(), QStringLiteral("号码格式：第 3 列（以分号分隔），只输出号码"));
    closeWindow();
    openWindow(Shown::Active);
    QVERIFY(sameForm(form->numberForm(), makeForm(false, 3, ';', true)));
    QVERIFY(chooseInWindow(makeForm(false), true));
    QCOMPARE(form->Edit1->toolTip(), QString());
  }

  void windowRunReadsTheForm_data() {
    QTest::addColumn<QByteArray>("numbers");
    QTest::addColumn<NumberForm>("chosen");
    QTest::addColumn<QByteArray>("output");
    // With the prefix 1381500, the first and third lines are kept, as they compare as 13815001234
    // and 13815009999, and the 134 number is dropped. Kept lines are written as they stood, but
    // end in \r\n even where the file had \n.
    QTest::newRow("national") << QByteArray("+86 138 1500 1234\r\n13491234567\r\n0086-13815009999\n")
                              << makeForm(true) << QByteArray("+86 138 1500 1234\r\n0086-13815009999\r\n");
    // The same input with normalize on: the same two lines are kept, now written as the compared
    // number.
    QTest::newRow("national, normalize") << QByteArray("+86 138 1500 1234\r\n13491234567\r\n0086-13815009999\n")
                                         << makeForm(true, 0, '\0', true)
                                         << QByteArray("13815001234\r\n13815009999\r\n");
    // The header is passed through although it matches no prefix, and the last line gets the
    // ending it lacked.
    QTest::newRow("column 2") << QByteArray("姓名,手机\r\n张三,13815001234\r\n李四,13491234567\r\n王五,13815009999")
                              << makeForm(false, 2)
                              << QByteArray("姓名,手机\r\n张三,13815001234\r\n王五,13815009999\r\n");
  }

  void windowRunReadsTheForm() {
    QFETCH(QByteArray, numbers);
    QFETCH(NumberForm, chosen);
    QFETCH(QByteArray, output);
    QVERIFY(writeBytes(path("号码.txt"), numbers));
    form->Edit1->setText(path("号码.txt"));
    form->Memo1->setPlainText(QStringLiteral("1381500"));
    QVERIFY(chooseInWindow(chosen, true));
    // start() answers with an error text, so an empty string means that the run began. The output
    // is read only after the run is idle, and as raw bytes, so that line endings count too.
    QCOMPARE(run->start(path("结果.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(errors->texts, QStringList());
    QCOMPARE(readBytes(path("结果.txt")), output);
  }

  // The distribution counts each line by the number the form compares,
  // and its split files each line by that number.
  void distributionReadsTheForm() {
    // One number in the first segment looked for, one mobile number from elsewhere, and two lines
    // without a mobile number, the header among them: 1 + 1 + 2 makes the 4 lines expected below.
    QVERIFY(writeBytes(path("号码.txt"), "姓名,手机\r\n张三,+86 138 1500 1234\r\n李四,13491234567\r\n王五,abc\r\n"));
    form->Edit1->setText(path("号码.txt"));
    QVERIFY(chooseInWindow(makeForm(true, 2), true));
    const QString folder = path("分拣");
    bool answered = false;
    std::int64_t changzhou = -1;
    std::int64_t notMobile = -1;
    std::int64_t lines = -1;
    QString file;
    DialogDriver driver;
    // Set up before the action is triggered, because a modal dialog may keep trigger() from
    // returning until it is closed.
    driver.whenShown([] { return qobject_cast<NumberDistributionDialog*>(QApplication::activeModalWidget()); },
                     [&](QWidget* w) {
                       auto* dialog = static_cast<NumberDistributionDialog*>(w);
                       // The count goes on after the dialog appears. If it does not finish in
                       // time, answered stays false and the check after trigger() fails.
                       if (!QTest::qWaitFor([dialog] { return !dialog->counting(); })) return;
                       const tarvex::NumberDistribution* counts = dialog->counts();
                       const tarvex::SegmentAtlas& atlas = *form->segmentData().atlas();
                       // 1381500 is the start of 13815001234, the number that +86 138 1500 1234
                       // compares as. Results are copied into locals here because the dialog is
                       // closed before they are checked.
                       changzhou = counts->at(atlas.at(1381500).city, tarvex::Carrier::Mobile);
                       notMobile = counts->notMobile;
                       lines = counts->lines;
                       file = dialog->findChild<QLabel*>(QStringLiteral("FileLabel"))->text();
                       answered = true;
                       dialog->close();
                     });
    form->NumberDistributionAction->trigger();
    QTRY_VERIFY(answered);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(driver.leftOpen, QStringList());
    QCOMPARE(changzhou, 1);
    QCOMPARE(notMobile, 2);  // the header and abc
    QCOMPARE(lines, 4);
    QVERIFY(file.endsWith(QStringLiteral("\n号码格式：按国内号码比较，第 2 列（自动识别分隔符）")));

    // The split the window runs reads numbers the same way.
    tarvex::SplitRequest request;
    // The request is filled by hand with the window's own atlas and form and given straight to the
    // controller.
    request.numbersPath = path("号码.txt").toStdString();
    request.folder = folder.toStdString();
    request.fields.province = true;
    request.atlas = form->segmentData().atlas();
    request.form = form->numberForm();
    QStringList told;
    BoxCloser closer([&](QMessageBox* box) { told << box->text(); });
    QVERIFY(run->controller().startSplit(request));
    QVERIFY(run->waitUntilIdle());
    // Three provinces' worth of files for three numbers: the Jiangsu line, the 134 line and abc.
    // The header is not counted as a number here, though it is put at the top of the file read
    // next. The box may come after the run is idle, hence the waiting compare.
    QTRY_COMPARE(told, QStringList{QStringLiteral("已分别保存 3 个文件，共 3 个号码。")});
    QCOMPARE(readBytes(QDir(folder).filePath(QStringLiteral("江苏省.txt"))),
             QByteArray("姓名,手机\r\n张三,+86 138 1500 1234\r\n"));
  }

  // A run that keeps nothing from lines of another form is told which
  // choice reads them, once for the file and the choice.
  void adviceIsGivenOnce() {
    QVERIFY(writeBytes(path("号码.txt"), "+86 138 1500 1234\r\n+86 134 9123 4567\r\n(+86)177-2600-1234\r\n"));
    form->Edit1->setText(path("号码.txt"));
    form->Memo1->setPlainText(QStringLiteral("1381500"));
    QStringList told;
    BoxCloser closer([&](QMessageBox* box) { told << box->text(); });
    // Checks that nothing was kept, as panel 5 shows 0, since that is what brings the advice. The
    // fixed wait gives a box time to appear and be closed; that a second one does not come cannot
    // be waited for in another way.
    const auto runOnce = [&] {
      QCOMPARE(run->start(path("结果.txt")), QString());
      QVERIFY(run->waitUntilIdle());
      QTest::qWait(100);
      QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("0"));
    };
    // Two runs on the same file with the same choice, yet a single text is expected.
    runOnce();
    runOnce();
    QCOMPARE(told, QStringList{QStringLiteral("没有符合条件的号码：多数行像是带 +86 或分隔符的号码，请在号码栏右键菜单的“号码格式…”中选择“按国内号码比较”。")});
    // A column the user has not chosen yet: advised too.
    QVERIFY(writeBytes(path("表.txt"), "张三,13815001234\r\n李四,13491234567\r\n"));
    // Another file, so advice may be given again. The prefix 1700000 starts neither of its
    // numbers, and the list of texts is emptied to hold only what this run says.
    form->Edit1->setText(path("表.txt"));
    form->Memo1->setPlainText(QStringLiteral("1700000"));
    told.clear();
    runOnce();
    QCOMPARE(told, QStringList{QStringLiteral("没有符合条件的号码：多数行的第 2 列像是号码，请在号码栏右键菜单的“号码格式…”中选择“号码在第 2 列”。")});
    QCOMPARE(errors->texts, QStringList());
  }

 private:
  // Opens 号码格式 from the window, chooses `chosen` and accepts it (or
  // cancels). False when the dialog did not show.
  bool chooseInWindow(const NumberForm& chosen, bool accept) {
    bool answered = false;
    DialogDriver driver;
    driver.whenShown([] { return qobject_cast<NumberFormatDialog*>(QApplication::activeModalWidget()); },
                     [&](QWidget* w) {
                       auto* dialog = static_cast<NumberFormatDialog*>(w);
                       choose(*dialog, chosen);
                       // Set before the click, because the click ends the dialog and what follows
                       // depends on this being true.
                       answered = true;
                       QTest::mouseClick(dialog->findChild<QPushButton*>(accept ? QStringLiteral("OkButton")
                                                                                : QStringLiteral("CancelButton")),
                                         Qt::LeftButton);
                     });
    form->NumberFormatAction->trigger();
    // Waits for the answer and for the dialog to be gone, so the caller can use the window at
    // once. A time-out gives false, as does any dialog the driver found left open.
    if (!QTest::qWaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; })) return false;
    return driver.leftOpen.isEmpty();
  }

  // Removes its folder when the test object goes, so it has to be a member: the windows of all
  // tests keep their settings in it.
  QTemporaryDir settingsDir;
};

QTEST_MAIN(NumberFormatTest)
#include "NumberFormatTest.moc"
