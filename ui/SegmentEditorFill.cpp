#include "ui/SegmentEditorFill.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>

namespace tarvex::ui {

namespace {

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
