/*
 * Turns widgets and built-in pictures into the flat look. applyFlatSkin sets one style sheet on a
 * container, so its child controls inherit the rules, then marks the controls that need hover
 * events. speedButtonIcon works apart from the sheet: it renders each picture at every listed size
 * and stores one pixmap per icon mode, leaving the switch between them to Qt.
 */
#include "ui/FlatSkin.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include "ui/ProgramIcon.h"

namespace tarvex::ui {

namespace {

// How far idle pictures move toward the light colour.
constexpr double kIdleLightening = 0.45;
// Pictures are drawn at 16 x 16; the larger copy serves high-DPI screens.
constexpr int kPictureSizes[] = {16, 32};

QImage renderPicture(const QString& name, int size) {
  // lightened reads each line as QRgb, which needs this 32-bit, non-premultiplied layout.
  return drawnPicture(name, size).convertToFormat(QImage::Format_ARGB32);
}

// Takes the image by value, so the caller's copy keeps its colours. A channel of 100 moving toward
// 255 becomes int(100 + 155 * 0.45 + 0.5) = 170; alpha is kept.
QImage lightened(QImage image, const QColor& light) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const auto mix = [&](int c, int l) { return int(c + (l - c) * kIdleLightening + 0.5); };
      line[x] = qRgba(mix(qRed(p), light.red()), mix(qGreen(p), light.green()),
                      mix(qBlue(p), light.blue()), qAlpha(p));
    }
  }
  return image;
}

}  // namespace

QString flatSkinStyleSheet() {
  return QStringLiteral(
      "QLineEdit, QPlainTextEdit {"
      "  border: 1px solid palette(mid); background: palette(base); }"
      "QLineEdit:hover, QLineEdit:focus, QPlainTextEdit:hover, QPlainTextEdit:focus {"
      "  border-color: palette(highlight); }"
      "QFrame#Panel1, QFrame#Panel2, QFrame#Panel3 {"
      "  border: 1px solid; border-color: palette(light) palette(mid) palette(mid) palette(light); }"
      "QToolButton {"
      "  border: 1px solid palette(mid); background: palette(button); padding: 0px 3px; }"
      "QToolButton:hover { border-color: palette(highlight); background: palette(light); }"
      "QToolButton:pressed { background: palette(midlight); }");
}

void applyFlatSkin(QWidget* area) {
  area->setStyleSheet(flatSkinStyleSheet());
  // Style sheets only repaint on hover for widgets that ask for hover events.
  for (QWidget* w : area->findChildren<QWidget*>()) {
    // QPlainTextEdit is covered as a QAbstractScrollArea. Widgets added after this call are not
    // marked.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
        qobject_cast<QAbstractButton*>(w)) {
      w->setAttribute(Qt::WA_Hover);
    }
  }
}

QIcon speedButtonIcon(const QString& picture, const QString& disabledPicture, const QColor& light) {
  QIcon icon;
  for (const int size : kPictureSizes) {
    const QImage drawn = renderPicture(picture, size);
    const QImage disabled = renderPicture(disabledPicture, size);
    // One picture missing at either size gives an empty icon rather than a partly filled one.
    if (drawn.isNull() || disabled.isNull()) return {};
    icon.addPixmap(QPixmap::fromImage(lightened(drawn, light)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(drawn), QIcon::Active);
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
  }
  return icon;
}

}  // namespace tarvex::ui
