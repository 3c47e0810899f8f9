#pragma once
// StillProgressBar: a progress bar that draws a range of no width (minimum
// equal to maximum, as after a run with nothing to examine) as an empty,
// still bar, where Qt's styles draw a moving "busy" bar. minimum(),
// maximum() and value() read as set; only the drawing differs. Window
// thread only.

#include <QProgressBar>

namespace tarvex::ui {

class StillProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  using QProgressBar::QProgressBar;

 protected:
  void initStyleOption(QStyleOptionProgressBar* option) const override;
};

}  // namespace tarvex::ui
