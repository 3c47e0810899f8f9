#pragma once
// How the window names a number form (NumberForm.h) to the user: in the
// numbers field's tooltip, the distribution dialog, and the advice after a
// run that kept nothing (FormHint.h). Window thread only.

#include <QString>

#include "engine/filter/NumberForm.h"

namespace tarvex::ui {

// The name of a column's delimiter: 自动识别分隔符 for none yet, 逗号, ...
QString delimiterName(char delimiter);

// "按国内号码比较，第 2 列（自动识别分隔符），只输出号码"; "" for the plain form.
QString numberFormDescription(const NumberForm& form);

// The advice for a run that kept nothing when most lines would be numbers
// under `hint`: which choice of the 号码格式 dialog reads them, one sentence.
QString numberFormHintText(const NumberForm& hint);

}  // namespace tarvex::ui
