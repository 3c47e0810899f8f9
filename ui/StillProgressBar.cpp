#include "ui/StillProgressBar.h"

#include <QStyleOptionProgressBar>
#include <climits>

namespace tarvex::ui {

void StillProgressBar::initStyleOption(QStyleOptionProgressBar* option) const {
  QProgressBar::initStyleOption(option);
  // The styles take an empty range for "busy"; a range of one step with no
  // progress draws the same empty bar a run with work would start from.
  if (option->minimum == option->maximum) {
    if (option->maximum < INT_MAX) {
      ++option->maximum;
    } else {
      --option->minimum;
    }
    option->progress = option->minimum;
  }
}

}  // namespace tarvex::ui
