#pragma once
// The number form the window runs with, kept between starts in the user's
// settings (QSettings, an INI file of organisation and program "Tarvex" in
// the user's scope on every system, keys numberForm/...). Values read back
// are made sound: a column beyond 1..999 is none, an unknown delimiter is
// found from the text, normalize holds only with another choice. Tests
// point the INI folder elsewhere (QSettings::setPath).
// Window thread only.

#include "engine/filter/NumberForm.h"

namespace tarvex::ui {

inline constexpr int kMaxNumberColumn = 999;

NumberForm loadNumberForm();
void saveNumberForm(const NumberForm& form);

}  // namespace tarvex::ui
