#include "ui/PanelStatusBar.h"

#include <QLabel>
#include <QSizeGrip>

namespace tarvex::ui {

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
}

void PanelStatusBar::setPanelEdges(const QList<int>& rightEdges) {
  qDeleteAll(panels_);
  panels_.clear();
  rightEdges_ = rightEdges;
  for (qsizetype i = 0; i <= rightEdges.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->show();
    panels_.append(label);
  }
  layoutPanels();
}

QLabel* PanelStatusBar::panel(int index) const {
  return index >= 0 && index < panelCount() ? panels_[index] : nullptr;
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
  if (QLabel* label = panel(index)) label->setText(text);
}

QString PanelStatusBar::panelText(int index) const {
  const QLabel* label = panel(index);
  return label ? label->text() : QString();
}

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  layoutPanels();
}

void PanelStatusBar::layoutPanels() {
  int left = 0;
  for (int i = 0; i < panelCount(); ++i) {
    const int right = i < rightEdges_.size() ? rightEdges_[i] : qMax(left, width());
    panels_[i]->setGeometry(left, 0, right - left, height());
    left = right;
  }
  // The grip sits in the last panel's corner, as on a classic status bar.
  if (auto* grip = findChild<QSizeGrip*>()) grip->raise();
}

}  // namespace tarvex::ui
