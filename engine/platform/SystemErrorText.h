#pragma once
// The system's own short text for one of its error numbers (errno on POSIX,
// GetLastError on Windows), in the system's language; "" when it has none.
// Any thread.

#include <string>

namespace tarvex {

std::string systemErrorText(int code);

}  // namespace tarvex
