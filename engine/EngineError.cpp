/*
 * Builds the engine's errors from fixed English texts and the path or number at hand. Each factory
 * returns the exception by value and leaves the throw to its caller.
 */
#include "engine/EngineError.h"

namespace tarvex {

// The path is copied into the message, so the view need only last for the call.
EngineError EngineError::cannotOpen(std::string_view path) {
  return EngineError("Cannot open file " + std::string(path));
}

EngineError EngineError::cannotCreate(std::string_view path) {
  return EngineError("Cannot create file " + std::string(path));
}

EngineError EngineError::streamWrite() { return EngineError("Stream write error"); }

EngineError EngineError::indexOutOfBounds(std::int64_t index) {
  return EngineError("List index out of bounds (" + std::to_string(index) + ")");
}

EngineError EngineError::tooManyLines(std::string_view path, std::int64_t limit) {
  return EngineError("Too many lines in file " + std::string(path) + " (at most " +
                     std::to_string(limit) + ")");
}

}  // namespace tarvex
