#include "ui/ErrorBox.h"

#include <QMessageBox>
#include <QWidget>

namespace tarvex::ui {

namespace {

void showStandardBox(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok);
}

ErrorDisplay& currentDisplay() {
  static ErrorDisplay display = showStandardBox;
  return display;
}

}  // namespace

QByteArray withFullStop(const QByteArray& text) {
  if (text.isEmpty() || static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + '.';
}

ErrorDisplay setErrorDisplay(ErrorDisplay display) {
  ErrorDisplay previous = std::move(currentDisplay());
  currentDisplay() = display ? std::move(display) : ErrorDisplay(showStandardBox);
  return previous;
}

void showError(QWidget* parent, const char* what) {
  currentDisplay()(parent, QString::fromLocal8Bit(withFullStop(QByteArray(what))));
}

}  // namespace tarvex::ui
