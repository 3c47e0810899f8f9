#pragma once
// The error display of the window's thread. Every handler of the window is
// entered through guarded(): an error thrown inside ends the handler and is
// shown in a critical message box captioned "Tarvex" with one OK button, so
// no exception ever crosses Qt's event loop and the window stays usable.
// The box's main text is the error's fixed text; where the reason is known
// (ErrorCause.h) it stands below, in smaller type. A refused segment table
// (SegmentData.h) is told in Chinese, naming the file, the line and the
// reason, as a sentence of its own.
// Error texts are UTF-8, as the engine's paths and messages are on every
// system, and are shown as such.
// Window thread only.

#include <exception>
#include <functional>
#include <utility>

#include <QByteArray>
#include <QString>

#include "ui/ErrorCause.h"

class QWidget;

namespace tarvex::ui {

// The application title: the task bar's text and the error boxes' caption.
inline constexpr char kApplicationTitle[] = "Tarvex";

// The text with a full stop added. An English text (one that starts with
// an ASCII byte: the fixed texts, whatever path they name) gets ".",
// unless it is empty or already ends in a byte whose code is that of "."
// or below (a control character, a blank, or one of !"#$%&'()*+,-.);
// bytes, not characters: a multibyte character at its end gets the ".".
// A Chinese text (UTF-8, starting with a multibyte character) ends in "。"
// instead, added unless it ends in Chinese closing punctuation already.
QByteArray withFullStop(const QByteArray& text);

// How an error is shown: its text and its cause ("" when unknown). The
// standard display is a modal critical QMessageBox; tests put a recorder in
// its place so they never block on a box.
using ErrorDisplay = std::function<void(QWidget* parent, const QString& text, const QString& cause)>;

// Installs a display and returns the previous one; an empty function brings
// back the standard message box.
ErrorDisplay setErrorDisplay(ErrorDisplay display);

// Shows an error's 8-bit text, full-stop rule applied, and its cause
// through the display.
void showError(QWidget* parent, const char* what, const QString& cause = QString());

// The text an error is shown with: its own, except that a failed
// allocation anywhere (std::bad_alloc) reads as a load's does, "Out of
// memory", never as the name of a C++ type.
const char* errorText(const std::exception& error);

// The text and the cause an error is shown with, as guarded() shows them:
// for a place of its own to show an error in (the distribution dialog).
struct ErrorLines {
  QString text;
  QString cause;  // "" when unknown
};
ErrorLines errorLines(const std::exception& error);

// Shows an error as guarded() does.
void showError(QWidget* parent, const std::exception& error);

// Runs handler; an error it throws ends it and is shown above parent.
// EngineError is a std::exception, so one catch serves the engine's fixed
// texts and any other standard error alike.
template <class Handler>
void guarded(QWidget* parent, Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    showError(parent, error);
  }
}

}  // namespace tarvex::ui
