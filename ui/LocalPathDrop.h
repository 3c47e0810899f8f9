#pragma once
// Lets a path field take a file dropped from a file manager: the field's
// whole text becomes the first dropped file's local path (never a file://
// URL). Drops of anything else keep the line edit's usual behaviour.

class QLineEdit;

namespace tarvex::ui {

void acceptLocalPathDrops(QLineEdit* edit);

}  // namespace tarvex::ui
