#pragma once
// Right anchoring for a child placed at a fixed position without a layout:
// the child keeps its left, top and height and its right edge stays the
// given distance from the parent's right edge whenever the parent resizes,
// so the child grows and shrinks with the parent's width.

class QWidget;

namespace tarvex::ui {

void anchorRight(QWidget* child, int rightMargin);

}  // namespace tarvex::ui
