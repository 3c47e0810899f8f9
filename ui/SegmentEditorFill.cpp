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

// A document laid out on another thread from `text`, with the editor's
// font and margin, while the window goes on painting; no undo history yet.
std::unique_ptr<QTextDocument> buildDocument(QPlainTextEdit* editor, const QString& text) {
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
  built->setUndoRedoEnabled(true);
  return built;
}

// What one swapped-in fill needs to be undone: the document it replaced
// when that is small (kept whole, its own history with it), or else only
// that document's text and, when it was a swapped-in fill itself, the way
// back beyond it. So a chain of big fills keeps one text each, not one
// document each (a document of half a million lines takes some 300 MB).
struct SwapBack {
  QPointer<QPlainTextEdit> editor;
  QPointer<QTextDocument> filled;
  std::unique_ptr<QTextDocument> earlier;
  QString earlierText;
  std::shared_ptr<SwapBack> beyond;
  int anchor = 0;
  int caret = 0;
  bool undone = false;
};

void keepSwapBack(QTextDocument* document, std::shared_ptr<SwapBack> swap);

// Lets the next big fill find the way back from a swapped-in document
// without keeping it alive: the undo step owns it.
class SwapBackHolder : public QObject {
 public:
  SwapBackHolder(QTextDocument* document, const std::shared_ptr<SwapBack>& held) : QObject(document), swap(held) {}
  std::weak_ptr<SwapBack> swap;
};

// The editor's text back as it was before the fill; the filled one goes.
void swapBack(const std::shared_ptr<SwapBack>& swap) {
  if (!swap->undone || !swap->editor || !swap->filled) return;
  // Another document came in meanwhile: the fill is no longer the editor's
  // text to undo.
  if (swap->editor->document() != swap->filled) return;
  QPlainTextEdit* editor = swap->editor;
  QTextDocument* filled = swap->filled;
  std::unique_ptr<QTextDocument> earlier = std::move(swap->earlier);
  if (!earlier) {
    earlier = buildDocument(editor, swap->earlierText);
    swap->earlierText.clear();
    if (swap->beyond) keepSwapBack(earlier.get(), std::move(swap->beyond));
  }
  QTextDocument* document = earlier.release();
  document->setParent(editor);
  editor->setDocument(document);
  QTextCursor cursor(document);
  cursor.setPosition(std::min(swap->anchor, document->characterCount() - 1));
  cursor.setPosition(std::min(swap->caret, document->characterCount() - 1), QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  editor->ensureCursorVisible();
  // Its redo is lost with it: an undone half million lines are not kept.
  filled->deleteLater();
}

// The filled document's first undo step. Qt calls it inside that document's
// own undo, so the swap waits for the event loop. It owns the swap-back:
// when the history is dropped (the editor's text set anew), what it kept
// goes with it.
class SwapBackItem : public QAbstractUndoItem {
 public:
  explicit SwapBackItem(std::shared_ptr<SwapBack> swap) : swap_(std::move(swap)) {}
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

// `document`, in the editor now, is undone back to what `swap` kept.
void keepSwapBack(QTextDocument* document, std::shared_ptr<SwapBack> swap) {
  swap->filled = document;
  swap->undone = false;
  new SwapBackHolder(document, swap);
  document->appendUndoItem(new SwapBackItem(std::move(swap)));
}

// From kSwapFillFromLines on, the editor's own insertion would take seconds
// (a text block for every line) with the window frozen: the whole new text
// is laid into a fresh document on another thread instead, while the window
// goes on painting, and swapped in. The editor's document replaced by one
// holding `text`, the caret at `caret`; what it replaced is kept (SwapBack),
// and one undo step brings it back.
void swapInDocument(QPlainTextEdit* editor, const QString& text, int caret) {
  std::unique_ptr<QTextDocument> built = buildDocument(editor, text);

  const QTextCursor before = editor->textCursor();
  auto swap = std::make_shared<SwapBack>();
  swap->editor = editor;
  swap->anchor = before.anchor();
  swap->caret = before.position();
  QTextDocument* replaced = editor->document();
  const bool big = replaced->blockCount() >= kSwapFillFromLines;
  if (big) {
    swap->earlierText = replaced->toPlainText();
    // A plain QObject (no meta-object of its own), so found by its C++ type.
    for (QObject* child : replaced->children()) {
      if (const auto* holder = dynamic_cast<SwapBackHolder*>(child)) swap->beyond = holder->swap.lock();
    }
  }
  // Out of the editor's hands: it would delete a document of its own.
  replaced->setParent(nullptr);
  QTextDocument* document = built.release();
  document->setParent(editor);
  editor->setDocument(document);
  if (big) {
    replaced->deleteLater();
  } else {
    swap->earlier.reset(replaced);
  }
  keepSwapBack(document, std::move(swap));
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
