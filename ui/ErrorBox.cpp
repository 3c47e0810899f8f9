/*
 * Turns errors into sentences and hands them to one replaceable display, a modal message box by
 * default. Both showError() overloads end in currentDisplay(); the exception one takes its text
 * and cause from errorLines().
 */
#include "ui/ErrorBox.h"

#include <new>

#include <QMessageBox>
#include <QWidget>

#include "engine/atlas/SegmentData.h"
#include "engine/base/EngineError.h"

namespace tarvex::ui {

namespace {

void showStandardBox(QWidget* parent, const QString& text, const QString& cause) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok,
                  parent);
  box.setInformativeText(cause);
  box.exec();
}

// Made as the program starts, so that telling of a lack of memory takes
// none for its text.
const EngineError kOutOfMemory = EngineError::outOfMemory();

ErrorDisplay& currentDisplay() {
  static ErrorDisplay display = showStandardBox;
  return display;
}

}  // namespace

QByteArray withFullStop(const QByteArray& text) {
  if (text.isEmpty()) return text;
  if (static_cast<unsigned char>(text.front()) >= 0x80) {
    for (const char* end : {"。", "！", "？", "…"}) {
      if (text.endsWith(end)) return text;
    }
    return text + "。";
  }
  // The cast matters where char is signed: a last byte of 0xA9 must compare as 169, above '.'
  // (46), not as a negative number.
  if (static_cast<unsigned char>(text.back()) <= '.') return text;
  return text + '.';
}

ErrorDisplay setErrorDisplay(ErrorDisplay display) {
  ErrorDisplay previous = std::move(currentDisplay());
  // An empty function is never stored, since calling one would throw std::bad_function_call while
  // an error is being shown.
  currentDisplay() = display ? std::move(display) : ErrorDisplay(showStandardBox);
  return previous;
}

const char* errorText(const std::exception& error) {
  return dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? kOutOfMemory.what() : error.what();
}

void showError(QWidget* parent, const char* what, const QString& cause) {
  currentDisplay()(parent, QString::fromUtf8(withFullStop(QByteArray(what))), cause);
}

ErrorLines errorLines(const std::exception& error) {
  // A refused table is tested for first because its Chinese text already holds the reason; the
  // cause stays empty so it isn't told twice.
  if (const auto* table = dynamic_cast<const SegmentDataError*>(&error)) {
    return {QString::fromUtf8(withFullStop(QByteArray::fromStdString(table->chineseText()))), QString()};
  }
  return {QString::fromUtf8(withFullStop(QByteArray(errorText(error)))), errorCause(error)};
}

void showError(QWidget* parent, const std::exception& error) {
  const ErrorLines lines = errorLines(error);
  currentDisplay()(parent, lines.text, lines.cause);
}

}  // namespace tarvex::ui
