#pragma once
// ErrorLine: the line tarvex-cli prints for an error that ends a run,
// "中文 / English". The English is the error's own text with the engine's
// English cause, as it stands; the Chinese is built from the error's kind,
// the file it names and its Chinese cause, never from the English text.
// Any thread.

#include <exception>
#include <string>

namespace tarvex::cli {

// Without "tarvex-cli: " and without the line end.
std::string errorLine(const std::exception& error);

}  // namespace tarvex::cli
