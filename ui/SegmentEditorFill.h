#pragma once
// Puts chosen segments into the segment editor, one per line.
// - Replace: the editor then holds exactly the segments, in their order.
// - Add: the segments that are not already a line of the editor go after
//   its last line, in their order; no empty line comes between (a text
//   that ends in a line break continues on its empty last line).
// Lines compare whole and untrimmed, as the run reads them.
// The lookup of present lines is a hash set. Up to tens of thousands of
// lines are one insertion, one step of the undo history; half a million
// are laid into a fresh document on another thread while the window keeps
// painting, and replace the editor's document (no undo step then).
// Window thread only; returns once the editor holds the new text.

#include <string>
#include <vector>

class QPlainTextEdit;

namespace tarvex::ui {

enum class EditorFill { Replace, Add };

// How many lines were written (for Add, those not already present).
int fillSegmentEditor(QPlainTextEdit* editor, const std::vector<std::string>& segments, EditorFill how);

}  // namespace tarvex::ui
