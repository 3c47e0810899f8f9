// Filling the segment editor, as the place chooser does, is one undo step
// whatever its size: below the swap, at it (a new document built beside the
// window) and with the whole country. Ctrl+Z on the editor, or 撤销 in its
// context menu, gives back exactly the text before and the history behind
// it; an undone swapped-in document is freed, and the earlier one comes
// back with its caret where it was.

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>

#include "tests/support/DialogDriver.h"
#include "tests/support/WindowFixture.h"
#include "ui/SegmentEditorFill.h"
#include "ui/Unit1.h"

using tarvex::ui::EditorFill;
using tarvex::ui::kSwapFillFromLines;

namespace {

const QString kDefaultSegments = QStringLiteral("1381503\n1391503");
// Typed into the editor before a fill: a history of its own.
const QString kTyped = QStringLiteral("1234567");
constexpr int kCaret = 3;

// `n` seven-digit segments none of the editor's lines are.
std::vector<std::string> segments(int n) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(std::to_string(1500000 + i));
  return out;
}

QAction* undoAction(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QStringLiteral("edit-undo")) return action;
  }
  return nullptr;
}

}  // namespace

class SegmentEditorFillTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(Shown::Active); }
  void cleanup() { closeWindow(); }

  void undoTakesTheFillBack_data() {
    QTest::addColumn<EditorFill>("how");
    QTest::addColumn<int>("lines");  // in the editor after the fill
    for (const EditorFill how : {EditorFill::Replace, EditorFill::Add}) {
      const char* name = how == EditorFill::Replace ? "Replace" : "Add";
      QTest::addRow("%s, a few lines", name) << how << 10;
      QTest::addRow("%s, just under the swap", name) << how << kSwapFillFromLines - 1;
      QTest::addRow("%s, at the swap", name) << how << kSwapFillFromLines;
      QTest::addRow("%s, the whole country", name) << how << 519000;
    }
  }

  void undoTakesTheFillBack() {
    QFETCH(EditorFill, how);
    QFETCH(int, lines);
    QPlainTextEdit* editor = form->Memo1;
    typeALine();
    const QString before = editor->toPlainText();
    QTextDocument* const document = editor->document();
    const int kept = how == EditorFill::Add ? static_cast<int>(before.count(u'\n')) + 1 : 0;

    QCOMPARE(tarvex::ui::fillSegmentEditor(editor, segments(lines - kept), how), lines - kept);
    QCOMPARE(editor->document()->blockCount(), lines);
    // The row takes the way it is named for.
    const QPointer<QTextDocument> filled = editor->document();
    QCOMPARE(filled != document, lines >= kSwapFillFromLines);
    {
      std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
      QVERIFY(undoAction(menu.get()) != nullptr);
      QVERIFY(undoAction(menu.get())->isEnabled());
    }

    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(editor->document(), document);
    QCOMPARE(editor->toPlainText(), before);
    if (lines >= kSwapFillFromLines) {
      // The earlier document back as it was, caret and all; the filled one gone.
      QCOMPARE(editor->textCursor().position(), kCaret);
      QTRY_VERIFY(filled.isNull());
    }
    // The history from before the fill is still there.
    undoToTheStart();
  }

  // Big fills in a row come back one undo step at a time, each document
  // freed as its fill is undone; a big document a fill replaces is kept as
  // its text only.
  void bigFillsUndoneInTurn() {
    QPlainTextEdit* editor = form->Memo1;
    typeALine();
    const QString before = editor->toPlainText();
    QTextDocument* const document = editor->document();
    tarvex::ui::fillSegmentEditor(editor, segments(kSwapFillFromLines), EditorFill::Replace);
    const QPointer<QTextDocument> first = editor->document();
    const QString afterFirst = editor->toPlainText();
    tarvex::ui::fillSegmentEditor(editor, {"1381503"}, EditorFill::Add);
    const QPointer<QTextDocument> second = editor->document();
    QVERIFY(second != first && first != document);
    QCOMPARE(editor->document()->blockCount(), kSwapFillFromLines + 1);

    // The first fill's document went as the second came (only its text
    // is kept), and comes back with its own way back.
    QTRY_VERIFY(first.isNull());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(second.isNull());
    const QPointer<QTextDocument> rebuilt = editor->document();
    QCOMPARE(editor->toPlainText(), afterFirst);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(rebuilt.isNull());
    QCOMPARE(editor->document(), document);
    QCOMPARE(editor->toPlainText(), before);
    undoToTheStart();
  }

  // Text set anew drops the editor's history: the document a big fill kept
  // for its undo goes with it.
  void aKeptDocumentGoesWithTheHistory() {
    QPlainTextEdit* editor = form->Memo1;
    const QPointer<QTextDocument> document = editor->document();
    tarvex::ui::fillSegmentEditor(editor, segments(kSwapFillFromLines), EditorFill::Replace);
    QVERIFY(editor->document() != document);
    QVERIFY(!document.isNull());
    editor->setPlainText(QStringLiteral("1381503"));
    QVERIFY(document.isNull());
    QVERIFY(!editor->document()->isUndoAvailable());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QStringLiteral("1381503"));
  }

  // 撤销 in the editor's context menu takes back a fill of the whole country.
  void contextMenuUndoesABigFill() {
    QPlainTextEdit* editor = form->Memo1;
    typeALine();
    const QString before = editor->toPlainText();
    tarvex::ui::fillSegmentEditor(editor, segments(519000), EditorFill::Replace);
    QCOMPARE(editor->document()->blockCount(), 519000);

    bool enabled = false;
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activePopupWidget(); }, [&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      QVERIFY(menu != nullptr);
      QAction* undo = undoAction(menu);
      QVERIFY(undo != nullptr);
      enabled = undo->isEnabled();
      menu->setActiveAction(undo);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &event);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(enabled);
    QTRY_COMPARE(editor->toPlainText(), before);
    QCOMPARE(driver.leftOpen, QStringList());
  }

 private:
  // A line typed at the end of the editor's two default lines, the caret
  // then put back near the top.
  void typeALine() {
    QPlainTextEdit* editor = form->Memo1;
    QCOMPARE(editor->toPlainText(), kDefaultSegments);
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, kTyped);
    QCOMPARE(editor->toPlainText(), kDefaultSegments + "\n" + kTyped);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(kCaret);
    editor->setTextCursor(cursor);
  }

  void undoToTheStart() {
    QPlainTextEdit* editor = form->Memo1;
    for (int i = 0; i < 20 && editor->document()->isUndoAvailable(); ++i) {
      QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    }
    QCOMPARE(editor->toPlainText(), kDefaultSegments);
  }
};

QTEST_MAIN(SegmentEditorFillTest)
#include "SegmentEditorFillTest.moc"
