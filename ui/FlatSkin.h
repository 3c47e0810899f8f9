#pragma once
// The flat skin: edits, the memo, the panels and the speed buttons drawn
// flat with 1-pixel frames that light up under the mouse or with the focus,
// panels with a soft 1-pixel bevel, and speed-button pictures shown
// lightened while idle. Every colour is a palette role, so the skin follows
// the desktop's colours. The status bar, progress bar and label are not
// touched and keep the standard look.

#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

namespace tarvex::ui {

// The style sheet; apply it to the widget that holds the skinned controls
// (not to the top-level window, so the file dialogs keep their own look).
QString flatSkinStyleSheet();

// Applies the sheet to `area` and lets its edits, memo and buttons repaint
// their frames as the mouse enters and leaves.
void applyFlatSkin(QWidget* area);

// A speed button's icon from its picture and its disabled picture (names of
// built-in pictures, see ProgramIcon.h): lightened toward `light` while
// idle, as drawn under the mouse, the disabled picture when disabled.
QIcon speedButtonIcon(const QString& picture, const QString& disabledPicture, const QColor& light);

}  // namespace tarvex::ui
