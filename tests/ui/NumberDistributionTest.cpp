// The distribution dialog on its own, above a window: the rows and counts of
// a small file, the bars' scales, sorting by count and by name (the choice
// and the header), a stop and a close during a count held at a piece, the
// errors shown in the dialog, the split fields' rules, and the keyboard
// order, the names and the size.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "tests/support/SpokenName.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/NumberDistributionDialog.h"
#include "ui/SegmentDataStore.h"
#include "ui/Unit1.h"

using tarvex::ui::NumberDistributionDialog;

namespace {

// 江苏 常州 中国移动 ×3, 天津 中国电信 ×2, 北京 (no carrier), 170 (中国移动, no
// place), two lines that are no mobile number.
const QByteArray kNumbers =
    "13815001234\r\n17726001234\n13491234567\r\nabc\r\n13815009999\r\n17030001234\n\n17726001235\r\n13815001111";

// Holds a count at a piece until released: the pieces before it are
// counted and handed over by then (one worker).
struct PieceGate {
  // Set by the counting worker and read by the test's thread, which is why both flags are atomic.
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  // The callback keeps `this`, so the gate has to outlive the counting that uses it. `heldPiece`
  // counts from 0: 3 lets pieces 0, 1 and 2 through and holds the fourth.
  tarvex::RunSplit split(std::int64_t heldPiece) {
    tarvex::RunSplit s;
    s.threads = 1;
    s.pieceBytes = 64;
    s.pieceClaimed = [this, heldPiece](std::int64_t piece) {
      if (piece != heldPiece) return;
      entered.store(true);
      // A test that fails before it releases the gate must not block the worker for good: after 30
      // seconds the worker goes on by itself. The steady clock keeps that limit even when the
      // system time is changed.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!released.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    return s;
  }
};

// Only the top level, in the order shown, so a comparison checks the sorting as well as the names.
// Cities under a province are left out.
QStringList rowNames(const QTreeWidget* tree) {
  QStringList names;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
  return names;
}

// Gives nullptr when no top-level row has the name.
QTreeWidgetItem* row(const QTreeWidget* tree, const QString& name) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    if (tree->topLevelItem(i)->text(0) == name) return tree->topLevelItem(i);
  }
  return nullptr;
}

// A row's counts: the five carriers (columns 3 to 7) and the total (column 1).
QStringList cells(const QTreeWidgetItem* item) {
  // Texts rather than numbers, so an empty cell stays distinct from "0". The total goes last
  // although its column comes first: 天津市 gives 0, 0, 2, 0, 0 and then 2.
  QStringList texts;
  for (int c = 3; c <= 7; ++c) texts << item->text(c);
  return texts << item->text(1);
}

}  // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which go around every test
// and data row, and the _data slots, which supply the rows. QObject has to stay the first base for
// moc.
class NumberDistributionTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() {
    // The dialog goes before the window it was given at construction: the unique_ptr owns it, and
    // a window that went first would delete its child dialogs itself.
    dialog.reset();
    closeWindow();
  }

  void countsAndRows() {
    open(kNumbers);
    QTreeWidget* t = tree();
    // Compared first because a failed QCOMPARE ends the test: past this line each of these rows
    // exists and row() gives no nullptr.
    QCOMPARE(rowNames(t), (QStringList{"江苏省", "天津市", "北京市", "未知归属地", "非手机号码的行", "合计"}));
    // 中国移动 中国联通 中国电信 中国广电 未知运营商 合计
    QCOMPARE(cells(row(t, "江苏省")), (QStringList{"3", "0", "0", "0", "0", "3"}));
    QCOMPARE(cells(row(t, "天津市")), (QStringList{"0", "0", "2", "0", "0", "2"}));
    // A number with a place but no known carrier counts under 未知运营商; the 170 number below is the
    // opposite case, a carrier without a place.
    QCOMPARE(cells(row(t, "北京市")), (QStringList{"0", "0", "0", "0", "1", "1"}));
    QCOMPARE(cells(row(t, "未知归属地")), (QStringList{"1", "0", "0", "0", "0", "1"}));
    // The two lines are "abc" and the empty line. A carrier means nothing for them, so their
    // carrier cells are empty instead of 0.
    QCOMPARE(cells(row(t, "非手机号码的行")), (QStringList{"", "", "", "", "", "2"}));
    // Mobile is 江苏's 3 and the 170 number, 4; with 2 for telecom and 1 unknown that makes 7
    // numbers, and the 2 other lines bring the total to 9. The last line counts although no line
    // break ends it.
    QCOMPARE(cells(row(t, "合计")), (QStringList{"4", "0", "2", "0", "1", "9"}));
    // Cities unfold under a province; a municipality is its own one city.
    QCOMPARE(row(t, "江苏省")->childCount(), 1);
    QCOMPARE(row(t, "江苏省")->child(0)->text(0), QStringLiteral("常州市"));
    // The province's one city has to carry all of the province's counts.
    QCOMPARE(cells(row(t, "江苏省")->child(0)), (QStringList{"3", "0", "0", "0", "0", "3"}));
    QCOMPARE(row(t, "北京市")->childCount(), 0);
    // Bars to the scale of the largest row at their level.
    const int bar = 2;
    // The scale is 3, 江苏省's count, for each of these rows, the one for lines that are no number
    // included. The total's 9 stays out of it, or no place could reach a full bar.
    for (const char* name : {"江苏省", "天津市", "非手机号码的行"}) {
      QCOMPARE(row(t, name)->data(bar, Qt::UserRole + 3).toLongLong(), 3);
    }
    QCOMPARE(row(t, "江苏省")->data(bar, Qt::AccessibleTextRole).toString(), QStringLiteral("100%"));
    // 2 of 3 is 66.7 percent, rounded to 67.
    QCOMPARE(row(t, "天津市")->data(bar, Qt::AccessibleTextRole).toString(), QStringLiteral("67%"));
    QCOMPARE(label("CountStatus")->text(), QStringLiteral("共 9 行。"));
    QVERIFY(!button("StopButton")->isEnabled());
    QVERIFY(button("SplitButton")->isEnabled());
    QVERIFY(label("FileLabel")->text().endsWith(QDir::toNativeSeparators(path("号码.txt"))));
  }

  void sortsByCountAndByName_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("choice") << "choice";
    QTest::newRow("header") << "header";
  }

  void sortsByCountAndByName() {
    QFETCH(QString, how);
    open(kNumbers);
    QTreeWidget* t = tree();
    auto* sortBy = dialog->findChild<QComboBox*>(QStringLiteral("SortBy"));
    QCOMPARE(sortBy->currentText(), QStringLiteral("按数量"));
    // sectionClicked is the header's own signal, sent here as a click on the name column would
    // send it.
    if (how == QLatin1String("choice")) sortBy->setCurrentIndex(1);
    else t->header()->sectionClicked(0);
    // Checked for both ways: a click on the header has to move the choice along, so that the two
    // do not disagree.
    QCOMPARE(sortBy->currentText(), QStringLiteral("按名称"));
    QStringList places{"江苏省", "天津市", "北京市"};
    // The expected order is worked out with a Chinese collator instead of written down, since
    // collation can differ between platforms. Only the three places are sorted; the last three
    // rows keep their position whatever the order.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::sort(places.begin(), places.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QCOMPARE(rowNames(t), places + QStringList({"未知归属地", "非手机号码的行", "合计"}));
    QCOMPARE(t->header()->sortIndicatorSection(), 0);
    // Back by count from a count's header.
    if (how == QLatin1String("choice")) sortBy->setCurrentIndex(0);
    else t->header()->sectionClicked(5);
    // Largest first: 3, 2, 1. The click was on 中国电信, where 天津市 would lead with 2 against 0, yet
    // 江苏省 comes first: a click on a carrier's column sorts by the total, and the indicator moves
    // to column 1. 非手机号码的行 stays below 北京市 although its 2 is more than 1.
    QCOMPARE(rowNames(t), (QStringList{"江苏省", "天津市", "北京市", "未知归属地", "非手机号码的行", "合计"}));
    QCOMPARE(t->header()->sortIndicatorSection(), 1);
  }

  void stopKeepsTheCountsSoFar() {
    QVERIFY(writeBytes(path("号码.txt"), manyLines()));
    PieceGate gate;
    dialog = std::make_unique<NumberDistributionDialog>(path("号码.txt"), form->segmentData().atlas(), true,
                                                        form.get(), gate.split(3));
    QSignalSpy ended(dialog.get(), &NumberDistributionDialog::countEnded);
    dialog->show();
    QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, 10000));
    // Called directly, so that the status checked below tells of this held moment.
    dialog->showProgress();
    QVERIFY(dialog->counting());
    // The QVERIFY that follows would leave the test on failure and take the gate with it, so the
    // worker is let go first.
    if (!button("StopButton")->isEnabled()) gate.released.store(true);
    QVERIFY(button("StopButton")->isEnabled());
    QVERIFY2(label("CountStatus")->text().startsWith(QStringLiteral("正在统计：已读取")), qPrintable(label("CountStatus")->text()));
    // The stop is asked for while the worker is still held. Released first, it could go on
    // counting before the click arrived.
    QTest::mouseClick(button("StopButton"), Qt::LeftButton);
    gate.released.store(true);
    // The end cannot have come earlier, as the worker was held until the line above, so waiting
    // for a new signal is enough.
    QVERIFY(ended.wait(10000));
    const tarvex::NumberDistribution* counts = dialog->counts();
    QVERIFY(counts != nullptr);
    QVERIFY(counts->stopped);
    // The three pieces before the held one, whole: 64 bytes of 13-byte lines each.
    QVERIFY(counts->lines > 0 && counts->lines < 1000);
    QCOMPARE(row(tree(), "合计")->text(1), QString::number(counts->lines));
    QCOMPARE(label("CountStatus")->text(),
             QStringLiteral("已停止：以下只是前 %1 行的统计（部分结果）。").arg(counts->lines));
  }

  void closingStopsTheCount() {
    QVERIFY(writeBytes(path("号码.txt"), manyLines()));
    PieceGate gate;
    dialog = std::make_unique<NumberDistributionDialog>(path("号码.txt"), form->segmentData().atlas(), true,
                                                        form.get(), gate.split(2));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(QTest::qWaitFor([&] { return gate.entered.load(); }, 10000));
    // Escape rejects a QDialog. The worker is still held here, so the dialog has to disappear
    // without waiting for the count.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Released before the reset: destroying the dialog waits for the worker, which would otherwise
    // sit out the gate's 30 seconds.
    gate.released.store(true);
    dialog.reset();  // waits for the count, which gives up at once
  }

  void errorsShowInTheDialog_data() {
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << QByteArray() << "原因：文件不存在（请检查路径和文件名）。";
    // The literal is in parts because a hex escape takes every hex digit after it ("\xfe1" would
    // be one character) and "\03" would be one octal escape. The length 6 is given since the text
    // holds zero bytes.
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe" "1\0" "3\0", 6)
                            << "原因：文件是 UTF-16（Unicode）文本，请另存为 ANSI 或 UTF-8 编码后再试。";
  }

  void errorsShowInTheDialog() {
    QFETCH(QByteArray, content);
    QFETCH(QString, cause);
    // A null array means no file at all, which is not the same as an empty file.
    if (!content.isNull()) QVERIFY(writeBytes(path("号码.txt"), content));
    open(content.isNull() ? QByteArray() : content, !content.isNull());
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("CountError"))->isVisible());
    QCOMPARE(label("ErrorText")->text(),
             QStringLiteral("Cannot open file %1.").arg(path("号码.txt")));
    QCOMPARE(label("ErrorCause")->text(), cause);
    // A failed count leaves no result and no rows, not a table of zeros.
    QCOMPARE(dialog->counts(), nullptr);
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(errors->texts, QStringList());  // in the dialog, not in a box
  }

  void aCityCarriesItsProvince() {
    open(kNumbers);
    auto* province = box("SplitProvince");
    auto* city = box("SplitCity");
    auto* carrier = box("SplitCarrier");
    QVERIFY(province->isChecked() && !city->isChecked() && !carrier->isChecked());
    // A ticked city holds the province ticked and locked; unticking the city gives the box back to
    // the user.
    city->setChecked(true);
    QVERIFY(province->isChecked());
    QVERIFY(!province->isEnabled());
    city->setChecked(false);
    QVERIFY(province->isEnabled());
    province->setChecked(false);
    QVERIFY(!button("SplitButton")->isEnabled());  // at least one field
    carrier->setChecked(true);
    QVERIFY(button("SplitButton")->isEnabled());
  }

  void noSplitWhileTheWindowRuns() {
    QVERIFY(writeBytes(path("号码.txt"), kNumbers));
    // The false is the one difference from open(): the split stays off even after the count has
    // ended. The dialog is not shown here, so the count has to start without show().
    dialog = std::make_unique<NumberDistributionDialog>(path("号码.txt"), form->segmentData().atlas(), false,
                                                        form.get());
    QSignalSpy ended(dialog.get(), &NumberDistributionDialog::countEnded);
    QVERIFY(ended.wait(10000));
    QVERIFY(!button("SplitButton")->isEnabled());
  }

  void keyboardOrderAndNames() {
    open(kNumbers);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    const QStringList order{"SortBy", "DistributionTree", "SplitProvince", "SplitCity", "SplitCarrier",
                            "OnlySegments", "StopButton", "SplitButton", "CloseButton"};
    const QStringList names{"排序", "号码分布", "按省分别保存", "按市分别保存", "按运营商分别保存",
                            "只保存号码段表中的号码", "停止统计", "分别保存", "关闭"};
    // Focus in a window arrives through events, so the first widget is awaited before any Tab is
    // sent.
    dialog->findChild<QWidget*>(order.front())->setFocus();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), order.front());
    // Both lists go by the same index. The first round checks only the name, as the focus is
    // already there. A disabled widget has its name checked but gets no Tab: with StopButton off,
    // the next Tab has to lead from OnlySegments to SplitButton.
    for (int i = 0; i < order.size(); ++i) {
      auto* w = dialog->findChild<QWidget*>(order[i]);
      QVERIFY2(w != nullptr, qPrintable(order[i]));
      // A choice is spoken by its current item; its own name is set all the same.
      QCOMPARE(qobject_cast<QComboBox*>(w) != nullptr ? w->accessibleName() : spokenName(w), names[i]);
      if (i == 0 || !w->isEnabled()) continue;  // Tab passes a disabled button (停止, once counted)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    QCOMPARE(spokenName(progress()), QStringLiteral("统计进度"));
  }

  // Title, the window's font, a size of its own beside the window with
  // every text whole.
  void looks() {
    open(kNumbers);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("号码分布"));
    QCOMPARE(dialog->font().families(), form->font().families());
    QVERIFY(dialog->width() <= 640 && dialog->height() <= 520);
    QVERIFY(dialog->width() >= 480 && dialog->height() >= 380);
    QStringList clipped;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      QString text;
      // Labels that wrap are left out, since their size hint is no width they need to show the
      // whole text.
      if (auto* l = qobject_cast<QLabel*>(w)) text = l->wordWrap() ? QString() : l->text();
      else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
      if (text.isEmpty() || !w->isVisibleTo(dialog.get())) continue;
      // The size hint is the room the whole text asks for. Clipped texts are collected, so one
      // failure names them all.
      if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()) clipped << text;
    }
    QCOMPARE(clipped, QStringList());
    // Each header whole; the total and its bar in sight without scrolling.
    QTreeWidget* t = tree();
    // The right edge of column 2, the bar, has to lie within the viewport; the total in column 1
    // then does too.
    QVERIFY(t->header()->sectionViewportPosition(2) + t->header()->sectionSize(2) <= t->viewport()->width());
    for (int c = 0; c < 8; ++c) {
      const QString title = t->headerItem()->text(c);
      QVERIFY2(t->header()->sectionSize(c) >= t->fontMetrics().horizontalAdvance(title), qPrintable(title));
    }
  }

 private:
  // Null content writes nothing, so the file stays missing; `written` says the caller has already
  // put it there.
  void open(const QByteArray& content, bool written = false) {
    if (!content.isNull() && !written) QVERIFY(writeBytes(path("号码.txt"), content));
    dialog = std::make_unique<NumberDistributionDialog>(path("号码.txt"), form->segmentData().atlas(), true,
                                                        form.get());
    QSignalSpy ended(dialog.get(), &NumberDistributionDialog::countEnded);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The wait for the window handles events, so a short count may already have ended by now, and
    // wait() sees only later signals. Hence the look at the count first.
    QVERIFY(ended.count() > 0 || ended.wait(10000));
  }

  static QByteArray manyLines() {
    QByteArray text;
    // 13815000000 to 13815019999, each 11 digits and a two-byte line break: 260000 bytes, over
    // 4000 pieces of 64 bytes. LL because the numbers do not fit in 32 bits.
    for (int i = 0; i < 20000; ++i) text += QByteArray::number(13815000000LL + i) + "\r\n";
    return text;
  }

  // Looked up by object name at each call, as every test makes a dialog of its own. A renamed
  // widget gives nullptr here.
  QTreeWidget* tree() { return dialog->findChild<QTreeWidget*>(QStringLiteral("DistributionTree")); }
  QLabel* label(const char* name) { return dialog->findChild<QLabel*>(QString::fromLatin1(name)); }
  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
  QCheckBox* box(const char* name) { return dialog->findChild<QCheckBox*>(QString::fromLatin1(name)); }
  QWidget* progress() { return dialog->findChild<QWidget*>(QStringLiteral("CountProgress")); }

  std::unique_ptr<NumberDistributionDialog> dialog;
};

QTEST_MAIN(NumberDistributionTest)
#include "NumberDistributionTest.moc"
