#pragma once
// Why an error happened, told to the user in Simplified Chinese below the
// error's fixed text: the engine's cause (EngineError::cause), else its
// system error text, and running out of memory for any error. Window
// thread only (the system's text comes from strerror).

#include <exception>

#include <QString>

namespace tarvex::ui {

// "原因：..." for an error whose reason is known, "" otherwise.
QString errorCause(const std::exception& error);

}  // namespace tarvex::ui
