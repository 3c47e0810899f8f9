#pragma once
// The cause an EngineError gives for one of the system's error numbers
// (errno on POSIX, GetLastError on Windows), shared by the platform files.
// Defined beside the list file calls of each system. Any thread.

#include "engine/base/EngineError.h"

namespace tarvex {

EngineError::Cause causeOfSystemError(int code);

}  // namespace tarvex
