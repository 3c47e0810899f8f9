#pragma once
// Editor lines: the segment editor's text as the lines handed to the segment
// set. Hard lines in order, untrimmed, in the local 8-bit encoding; a text
// ending in one line break gives no empty last line, an empty text none.
// A line is limited to kMaxEditorLineLength bytes of that encoding (a
// Chinese character is two or three of them). Pure functions; any thread.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr int kMaxEditorLineLength = 4096;

std::vector<std::string> editorLines(const QString& text);

// The 1-based number of the first line longer than kMaxEditorLineLength
// bytes, if any.
std::optional<int> firstOverlongEditorLine(const std::vector<std::string>& lines);

// Throws std::runtime_error "号码段编辑框第 N 行超过 4096 字节" (UTF-8) for
// the first line over the limit: such a line is refused, not cut.
void checkEditorLineLengths(const std::vector<std::string>& lines);

}  // namespace tarvex
