#pragma once
// Why an error happened, told to the user in Simplified Chinese below the
// error's fixed text: the engine's cause (EngineError::cause), in words that
// fit the operation (a missing file for a load, a missing folder for a
// save), else its system error text, and running out of memory for any
// error. Any thread
// (the system's text is thread-safe), though only the window asks.

#include <exception>

#include <QString>

namespace tarvex::ui {

// "原因：..." for an error whose reason is known, "" otherwise.
QString errorCause(const std::exception& error);

}  // namespace tarvex::ui
