#include "ui/PanelStatusBar.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSizeGrip>

namespace tarvex::ui {

namespace {

// The width of the widest ten-digit text in this font.
int widestCount(const QFont& font) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    widest = qMax(widest, metrics.horizontalAdvance(QString(10, QLatin1Char(digit))));
  }
  return widest;
}

// The font, narrowed as little as needed for any count to fit in `room`
// pixels. Narrower glyphs at full height read better than smaller type, so
// that comes first; smaller type only where narrowing is not available.
QFont countFont(QFont font, int room) {
  constexpr int kNarrowest = 70;  // percent of the normal width
  for (int stretch = 100; stretch >= kNarrowest; stretch -= 5) {
    font.setStretch(stretch);
    if (widestCount(font) <= room) return font;
  }
  int pixels = QFontInfo(font).pixelSize();
  while (pixels > 8 && widestCount(font) > room) font.setPixelSize(--pixels);
  return font;
}

}  // namespace

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(true);
}

void PanelStatusBar::setPanelEdges(const QList<int>& rightEdges) {
  qDeleteAll(panels_);
  panels_.clear();
  captions_.clear();
  rightEdges_ = rightEdges;
  for (qsizetype i = 0; i <= rightEdges.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setIndent(2);
    label->show();
    panels_.append(label);
    captions_.append(QString());
  }
  countPanels_.clear();
  layoutPanels();
}

void PanelStatusBar::setCountPanels(const QList<int>& indexes) {
  countPanels_ = indexes;
  fitCountPanels();
}

void PanelStatusBar::fitCountPanels() {
  for (const int index : countPanels_) {
    if (QLabel* label = panel(index)) {
      label->setIndent(0);
      label->setFont(countFont(font(), label->contentsRect().width() - 2 * label->margin()));
    }
  }
}

QLabel* PanelStatusBar::panel(int index) const {
  return index >= 0 && index < panelCount() ? panels_[index] : nullptr;
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
  QLabel* label = panel(index);
  if (!label) return;
  label->setText(text);
  if (!captions_[index].isEmpty()) label->setAccessibleName(captions_[index] + text);
}

void PanelStatusBar::setPanelCaption(int index, const QString& caption) {
  QLabel* label = panel(index);
  if (!label) return;
  captions_[index] = caption;
  label->setAccessibleName(caption.isEmpty() ? QString() : caption + label->text());
}

QString PanelStatusBar::panelText(int index) const {
  const QLabel* label = panel(index);
  return label ? label->text() : QString();
}

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  layoutPanels();
}

void PanelStatusBar::changeEvent(QEvent* event) {
  QStatusBar::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitCountPanels();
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
