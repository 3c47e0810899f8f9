#pragma once
// ErrorRecorder: while it lives, the texts the error display would show in
// a modal box are recorded instead (full-stop rule applied), with the causes
// shown below them, so a test can compare them and is never blocked by a
// box. Window thread only.

#include <utility>

#include <QStringList>

#include "ui/ErrorBox.h"

class ErrorRecorder {
 public:
  ErrorRecorder()
      : previous_(tarvex::ui::setErrorDisplay(
            [this](QWidget*, const QString& text, const QString& cause) {
              texts << text;
              causes << cause;
            })) {}
  ~ErrorRecorder() { tarvex::ui::setErrorDisplay(std::move(previous_)); }
  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;

  QStringList texts;
  QStringList causes;  // one per text, "" where no cause was known

 private:
  tarvex::ui::ErrorDisplay previous_;
};
