#pragma once
// The segment editor's context menu: Qt's own standard menu of the editor,
// unchanged, with the window's own actions after a separator at its end.
// Opened by the mouse or by the keyboard (the menu key, Shift+F10) alike.
// The menu exists while it is shown; the actions belong to the caller.
// Window thread only.

#include <QList>

class QAction;
class QPlainTextEdit;

namespace tarvex::ui {

void appendToContextMenu(QPlainTextEdit* editor, const QList<QAction*>& actions);

}  // namespace tarvex::ui
