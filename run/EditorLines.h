#pragma once
// Editor lines: the segment editor's text as the lines handed to the segment
// set. Hard lines in order, untrimmed, in the local 8-bit encoding; a text
// ending in one line break gives no empty last line, an empty text none.
// Pure functions; any thread.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tarvex {

inline constexpr int kMaxEditorLineLength = 4096;

std::vector<std::string> editorLines(const QString& text);

// The 1-based number of the first line longer than kMaxEditorLineLength
// characters, if any.
std::optional<int> firstOverlongEditorLine(const std::vector<std::string>& lines);

}  // namespace tarvex
