#pragma once
// Qt's own texts (the editors' context menus, message box buttons, Qt's
// dialogs) in Simplified Chinese on every system: Qt's Chinese translation
// is built into the program, since a Windows install has no translations
// folder. Call once on the GUI thread after the application object exists.

namespace tarvex::ui {

// Installs the built-in translation; false if it could not be loaded.
bool installQtChineseTexts();

}  // namespace tarvex::ui
