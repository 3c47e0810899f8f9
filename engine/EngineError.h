#pragma once
// EngineError: the one exception type of the engine. Its what() is the
// tool's fixed message text, shown to the user as it stands; paths appear
// exactly as the caller gave them. Thread-safe to construct anywhere.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvex {

class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  static EngineError cannotOpen(std::string_view path);    // "Cannot open file %s"
  static EngineError cannotCreate(std::string_view path);  // "Cannot create file %s"
  static EngineError streamWrite();                        // "Stream write error"
  static EngineError indexOutOfBounds(std::int64_t index); // "List index out of bounds (%d)"
  // A list file with more lines than a signed 32-bit count can hold.
  static EngineError tooManyLines(std::string_view path, std::int64_t limit);
};

}  // namespace tarvex
