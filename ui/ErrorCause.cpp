/*
 * Chooses the cause by the error's dynamic type.
 */
#include "ui/ErrorCause.h"

#include <new>

#include "engine/base/EngineError.h"

namespace tarvex::ui {

QString errorCause(const std::exception& error) {
  QString cause;
  if (const auto* engineError = dynamic_cast<const EngineError*>(&error)) {
    cause = QString::fromStdString(engineError->chineseCause());
  } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    cause = QStringLiteral("内存不足。");
  }
  // The prefix is added only to a known cause, so callers can take an empty string as "unknown".
  return cause.isEmpty() ? cause : QStringLiteral("原因：") + cause;
}

}  // namespace tarvex::ui
