#include "ui/SegmentEditorFill.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <exception>
#include <memory>
#include <thread>

namespace tarvex::ui {

namespace {

// From this many lines on, the editor's own insertion would take seconds
// (a text block for every line) with the window frozen: the whole new text
// is laid into a fresh document on another thread instead, while the window
// goes on painting, and swapped in. That fill is not undone with Ctrl+Z:
// the old document goes with it.
constexpr qsizetype kSwapFrom = 50000;

// The editor's document replaced by one holding `text`; the caret at `caret`.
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

  QTextDocument* document = built.release();
  document->setParent(editor);  // the editor deletes its old document, a child of its own
  document->setDocumentLayout(new QPlainTextDocumentLayout(document));
  document->setUndoRedoEnabled(true);
  editor->setDocument(document);
  QTextCursor cursor(document);
  cursor.setPosition(caret);
  editor->setTextCursor(cursor);
}

QSet<QStringView> linesOf(const QString& text) {
  QSet<QStringView> lines;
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

  if (presentLines.size() + count >= kSwapFrom) {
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
