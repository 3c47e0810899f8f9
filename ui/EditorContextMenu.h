#pragma once
// The context menus of the segment editor and of a path field: Qt's own
// standard menu of the control, unchanged, with the window's own actions
// after a separator at its end. Opened by the mouse or by the keyboard (the
// menu key, Shift+F10) alike. The menu exists while it is shown; the
// actions belong to the caller.
// Window thread only.

#include <QList>

class QAction;
class QLineEdit;
class QPlainTextEdit;

namespace tarvex::ui {

void appendToContextMenu(QPlainTextEdit* editor, const QList<QAction*>& actions);
void appendToContextMenu(QLineEdit* edit, const QList<QAction*>& actions);

}  // namespace tarvex::ui
