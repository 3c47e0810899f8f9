#pragma once
// A file dialog's name completion shows its list in a popup window of its
// own. Qt can leave that popup on screen after the dialog has closed (a
// name typed and confirmed with Enter), or show it again when the folder it
// was completing in finishes loading; it then covers the main window and
// swallows the next click. closeCompletionWithDialog makes the popups close
// with the dialog and stay closed while it is hidden. Window thread only.

class QFileDialog;

namespace tarvex::ui {

void closeCompletionWithDialog(QFileDialog* dialog);

}  // namespace tarvex::ui
