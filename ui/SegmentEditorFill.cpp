#include "ui/SegmentEditorFill.h"

#include <QEventLoop>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

namespace tarvex::ui {

namespace {

// What one swapped-in fill needs to be undone. `earlier` is a child of
// `filled` while the fill stands, so it lives as long as the document that
// can bring it back; it goes back to the editor when the fill is undone.
struct SwapBack {
  QPointer<QPlainTextEdit> editor;
  QPointer<QTextDocument> filled;
  QPointer<QTextDocument> earlier;
  int anchor = 0;
  int caret = 0;
  bool undone = false;
};

// The editor's document back as it was before the fill; the filled one goes.
void swapBack(const std::shared_ptr<SwapBack>& swap) {
  if (!swap->undone || !swap->editor || !swap->filled || !swap->earlier) return;
  // Another document came in meanwhile: the fill is no longer the editor's
  // text to undo, and the earlier document goes with the filled one.
  if (swap->editor->document() != swap->filled) return;
  QTextDocument* earlier = swap->earlier;
  QTextDocument* filled = swap->filled;
  earlier->setParent(swap->editor);
  swap->earlier = nullptr;
  swap->editor->setDocument(earlier);
  QTextCursor cursor(earlier);
  cursor.setPosition(std::min(swap->anchor, earlier->characterCount() - 1));
  cursor.setPosition(std::min(swap->caret, earlier->characterCount() - 1), QTextCursor::KeepAnchor);
  swap->editor->setTextCursor(cursor);
  swap->editor->ensureCursorVisible();
  // Its redo is lost with it: an undone half million lines are not kept.
  filled->deleteLater();
}

// The filled document's first undo step. Qt calls it inside that document's
// own undo, so the swap waits for the event loop.
class SwapBackItem : public QAbstractUndoItem {
 public:
  explicit SwapBackItem(std::shared_ptr<SwapBack> swap) : swap_(std::move(swap)) {}
  ~SwapBackItem() override {
    // The history was dropped (the editor's text set anew) while the fill
    // stood: nothing can bring the earlier document back any more.
    if (!swap_->undone && swap_->earlier) delete swap_->earlier.data();
  }
  void undo() override {
    if (!swap_->editor) return;
    swap_->undone = true;
    QMetaObject::invokeMethod(swap_->editor, [swap = swap_] { swapBack(swap); }, Qt::QueuedConnection);
  }
  // Only reached before the swap has run: the fill stands after all.
  void redo() override { swap_->undone = false; }

 private:
  std::shared_ptr<SwapBack> swap_;
};

// From kSwapFillFromLines on, the editor's own insertion would take seconds
// (a text block for every line) with the window frozen: the whole new text
// is laid into a fresh document on another thread instead, while the window
// goes on painting, and swapped in. The editor's document replaced by one
// holding `text`, the caret at `caret`; the replaced one is kept, and one
// undo step brings it back.
void swapInDocument(QPlainTextEdit* editor, const QString& text, int caret) {
  std::unique_ptr<QTextDocument> built;
  QThread* const gui = QThread::currentThread();
  const QFont font = editor->document()->defaultFont();
  const qreal margin = editor->document()->documentMargin();
  QEventLoop waiting;
  // A std::thread, whose join orders the document's writes before the
  // reads here in a way ThreadSanitizer sees.
  std::exception_ptr failure;
  std::thread builder([&] {
    try {
      auto document = std::make_unique<QTextDocument>();
      document->setUndoRedoEnabled(false);
      document->setDefaultFont(font);
      document->setDocumentMargin(margin);
      document->setPlainText(text);
      document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
      // The editor's first pass over the lines makes a text layout for
      // each; made here, they cost the window's thread nothing.
      for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) block.layout();
      document->moveToThread(gui);
      built = std::move(document);
    } catch (...) {
      failure = std::current_exception();
    }
    QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // Paints and timers go on; keys and clicks wait until the text is in.
  waiting.exec(QEventLoop::ExcludeUserInputEvents);
  builder.join();
  // The editor keeps its text; the error box says why.
  if (failure) std::rethrow_exception(failure);

  const QTextCursor before = editor->textCursor();
  auto swap = std::make_shared<SwapBack>();
  swap->editor = editor;
  swap->earlier = editor->document();
  swap->anchor = before.anchor();
  swap->caret = before.position();
  QTextDocument* document = built.release();
  swap->filled = document;
  document->setParent(editor);
  // Kept by the new document rather than deleted by the editor.
  swap->earlier->setParent(document);
  editor->setDocument(document);
  document->setUndoRedoEnabled(true);
  document->appendUndoItem(new SwapBackItem(std::move(swap)));
  QTextCursor cursor(document);
  cursor.setPosition(caret);
  editor->setTextCursor(cursor);
}

QSet<QStringView> linesOf(const QString& text) {
  QSet<QStringView> lines;
  if (text.isEmpty()) return lines;  // no line to keep, nor to count toward the swap
  for (const QStringView line : QStringView(text).tokenize(u'\n')) lines.insert(line);
  return lines;
}

}  // namespace

int fillSegmentEditor(QPlainTextEdit* editor, const std::vector<std::string>& segments, EditorFill how) {
  QString added;
  added.reserve(static_cast<qsizetype>(segments.size() * 8));
  int count = 0;
  const QString present = how == EditorFill::Add ? editor->toPlainText() : QString();
  const QSet<QStringView> presentLines = linesOf(present);
  for (const std::string& segment : segments) {
    // Written straight into the text (segments are ASCII digits), and taken
    // back out when the editor has the line already.
    const qsizetype end = added.size();
    if (count > 0) added += u'\n';
    const qsizetype start = added.size();
    added += QLatin1StringView(segment.data(), static_cast<qsizetype>(segment.size()));
    if (presentLines.contains(QStringView(added).sliced(start))) {
      added.truncate(end);
      continue;
    }
    ++count;
  }
  if (how == EditorFill::Add && count == 0) return 0;

  if (presentLines.size() + count >= kSwapFillFromLines) {
    const bool joined = how == EditorFill::Add && !present.isEmpty();
    const QString separator = joined && !present.endsWith(u'\n') ? QStringLiteral("\n") : QString();
    const int firstNew = joined ? static_cast<int>(present.size() + separator.size()) : 0;
    swapInDocument(editor, joined ? present + separator + added : added, firstNew);
    editor->ensureCursorVisible();
    return count;
  }

  QTextCursor cursor(editor->document());
  cursor.beginEditBlock();
  if (how == EditorFill::Replace) {
    cursor.select(QTextCursor::Document);
  } else {
    cursor.movePosition(QTextCursor::End);
    if (!present.isEmpty() && !present.endsWith(u'\n')) cursor.insertText(QStringLiteral("\n"));
  }
  const int firstNew = cursor.selectionStart();
  cursor.insertText(added);
  cursor.endEditBlock();

  // The caret at the first written line, in view.
  cursor.setPosition(firstNew);
  editor->setTextCursor(cursor);
  editor->ensureCursorVisible();
  return count;
}

}  // namespace tarvex::ui
