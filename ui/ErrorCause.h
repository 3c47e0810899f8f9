#pragma once
// Why an error happened, told to the user in Simplified Chinese below the
// error's fixed text: the engine's Chinese cause (EngineError::chineseCause:
// the cause in words that fit the operation, a run without segments, too
// many lines, else the system's text), and running out of memory for any
// error. Any thread (the system's text is thread-safe), though only the
// window asks.

#include <exception>

#include <QString>

namespace tarvex::ui {

// "原因：..." for an error whose reason is known, "" otherwise.
QString errorCause(const std::exception& error);

}  // namespace tarvex::ui
