#pragma once
// Lets a path field take a file dropped from a file manager: the field's
// whole text becomes the first dropped file's local path (never a file://
// URL). The drop may land on the field itself or on another widget that
// stands for it (the segment editor for the segment path). Drops of anything
// else keep the target's usual behaviour (an editor still takes dropped
// text). Window thread only.

class QLineEdit;
class QWidget;

namespace tarvex::ui {

// A local file dropped on `target` sets `pathField`.
void acceptLocalPathDrops(QWidget* target, QLineEdit* pathField);
// The same with the field as its own target.
void acceptLocalPathDrops(QLineEdit* pathField);

}  // namespace tarvex::ui
