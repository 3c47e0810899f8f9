#include "engine/base/EngineError.h"

#include "engine/platform/SystemErrorText.h"

namespace tarvex {

EngineError EngineError::cannotOpen(std::string_view path) {
  return EngineError("Cannot open file " + std::string(path), Kind::CannotOpen);
}

EngineError EngineError::cannotCreate(std::string_view path) {
  return EngineError("Cannot create file " + std::string(path), Kind::CannotCreate);
}

EngineError EngineError::streamWrite() {
  return EngineError("Stream write error", Kind::StreamWrite);
}

EngineError EngineError::indexOutOfBounds(std::int64_t index) {
  return EngineError("List index out of bounds (" + std::to_string(index) + ")",
                     Kind::IndexOutOfBounds);
}

EngineError EngineError::outOfMemory() {
  return EngineError("Out of memory", Kind::OutOfMemory, Cause::OutOfMemory);
}

EngineError EngineError::cancelled() { return EngineError("Cancelled", Kind::Cancelled); }

EngineError EngineError::tooManyLines(std::string_view path, std::int64_t limit) {
  return EngineError("Too many lines in file " + std::string(path) + " (at most " +
                         std::to_string(limit) + ")",
                     Kind::TooManyLines);
}

std::string EngineError::causeText() const {
  switch (cause_) {
    case Cause::HeldByOther: return "held by another program";
    case Cause::NotRegularFile: return "not a regular file";
    case Cause::Utf16Text: return "UTF-16 text (save it as ANSI or UTF-8)";
    case Cause::OutOfMemory: if (systemError_ == 0) return "not enough memory"; break;
    default: break;
  }
  if (systemError_ != 0) {
    std::string text = systemErrorText(systemError_);
    if (!text.empty()) return text;
  }
  switch (cause_) {
    case Cause::NotFound: return "No such file or directory";
    case Cause::AccessDenied: return "Permission denied";
    case Cause::DiskFull: return "No space left on device";
    default: return "";
  }
}

}  // namespace tarvex
