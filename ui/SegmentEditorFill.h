#pragma once
// Puts chosen segments into the segment editor, one per line, as one step
// of the editor's undo history (Ctrl+Z brings the previous text back).
// - Replace: the editor then holds exactly the segments, in their order.
// - Add: the segments that are not already a line of the editor go after
//   its last line, in their order; no empty line comes between (a text
//   that ends in a line break continues on its empty last line).
// Lines compare whole and untrimmed, as the run reads them.
// Half a million segments are one text set in one insertion: the editor
// lays out its lines once, and the lookup of present lines is a hash set.
// Window thread only.

#include <string>
#include <vector>

class QPlainTextEdit;

namespace tarvex::ui {

enum class EditorFill { Replace, Add };

// How many lines were written (for Add, those not already present).
int fillSegmentEditor(QPlainTextEdit* editor, const std::vector<std::string>& segments, EditorFill how);

}  // namespace tarvex::ui
