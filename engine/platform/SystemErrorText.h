#pragma once
// The system's own short text for one of its error numbers (errno on POSIX,
// GetLastError on Windows), in the system's language; "" when it has none.
// And the number it gives for memory it cannot give, for the engine's own
// refusals of that kind. Any thread.

#include <string>

namespace tarvex {

std::string systemErrorText(int code);

// ENOMEM, ERROR_NOT_ENOUGH_MEMORY.
int outOfMemoryError();

}  // namespace tarvex
