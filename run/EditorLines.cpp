/*
 * Turns the editor's text into encoded lines, then finds or refuses the first one over the limit,
 * measured on those encoded bytes and not on QString characters.
 */
#include "run/EditorLines.h"

#include <QStringList>
#include <stdexcept>

namespace tarvex {

std::vector<std::string> editorLines(const QString& text) {
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  // QPlainTextEdit separates its blocks (hard lines) with '\n'.
  QStringList parts = text.split(QLatin1Char('\n'));
  // Drops one empty part at most: "a\n\n" splits into "a", "", "" and keeps "a", "".
  if (parts.last().isEmpty()) parts.removeLast();
  lines.reserve(static_cast<std::size_t>(parts.size()));
  for (const QString& part : parts) lines.push_back(part.toLocal8Bit().toStdString());
  return lines;
}

std::optional<int> firstOverlongEditorLine(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > static_cast<std::size_t>(kMaxEditorLineLength)) {
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

void checkEditorLineLengths(const std::vector<std::string>& lines) {
  if (const auto line = firstOverlongEditorLine(lines)) {
    throw std::runtime_error("号码段编辑框第 " + std::to_string(*line) + " 行超过 " +
                             std::to_string(kMaxEditorLineLength) + " 字节");
  }
}

}  // namespace tarvex
