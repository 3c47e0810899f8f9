#pragma once
// Puts chosen segments into the segment editor, one per line.
// - Replace: the editor then holds exactly the segments, in their order.
// - Add: the segments that are not already a line of the editor go after
//   its last line, in their order; no empty line comes between (a text
//   that ends in a line break continues on its empty last line).
// Lines compare whole and untrimmed, as the run reads them.
// Every fill is one step of the editor's undo history, whatever its size.
// The lookup of present lines is a hash set. Up to tens of thousands of
// lines are one insertion; half a million are laid into a fresh document on
// another thread while the window keeps painting, and replace the editor's
// document, which is kept: undoing the fill (Ctrl+Z, the context menu's
// 撤销) puts it back once the event loop runs, and frees the filled one.
// Window thread only; returns once the editor holds the new text.

#include <string>
#include <vector>

class QPlainTextEdit;

namespace tarvex::ui {

enum class EditorFill { Replace, Add };

// From this many lines after a fill (the new ones and, for Add, the
// editor's distinct lines), the text is laid into a fresh document on
// another thread and swapped in.
inline constexpr int kSwapFillFromLines = 50000;

// How many lines were written (for Add, those not already present).
int fillSegmentEditor(QPlainTextEdit* editor, const std::vector<std::string>& segments, EditorFill how);

}  // namespace tarvex::ui
