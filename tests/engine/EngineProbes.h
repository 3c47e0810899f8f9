#pragma once
// Small probes the engine tests read results through: errorOf, the text of
// the EngineError a call throws (errorAndCauseOf with its cause), and
// linesOf, a LineList's entries as strings to compare with a table.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/lists/LineList.h"

namespace tarvex::test {

// Runs f and returns the text of the EngineError it throws, or "" if none.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return e.what();
  }
  return "";
}

inline const char* causeName(EngineError::Cause cause) {
  using Cause = EngineError::Cause;
  switch (cause) {
    case Cause::Unknown: return "Unknown";
    case Cause::NotFound: return "NotFound";
    case Cause::AccessDenied: return "AccessDenied";
    case Cause::HeldByOther: return "HeldByOther";
    case Cause::NotRegularFile: return "NotRegularFile";
    case Cause::DiskFull: return "DiskFull";
    case Cause::OutOfMemory: return "OutOfMemory";
    case Cause::Utf16Text: return "Utf16Text";
    case Cause::NoSegments: return "NoSegments";
  }
  return "?";
}

// Runs f and returns "text [Cause]" of the EngineError it throws, or "" if none.
inline std::string errorAndCauseOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EngineError& e) {
    return std::string(e.what()) + " [" + causeName(e.cause()) + "]";
  }
  return "";
}

inline std::vector<std::string> linesOf(const LineList& list) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < list.count(); ++i) out.emplace_back(list.entry(i));
  return out;
}

}  // namespace tarvex::test
