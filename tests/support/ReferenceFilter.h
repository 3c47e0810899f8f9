#pragma once
// The filter run's rules written out the plainest way, for the engine's
// runs to be checked against: each line of the file (referenceListFile),
// blanks and control bytes off both ends, cut to the set's prefix length,
// looked up by the set's own plain search; with `exclude` the numbers not
// found, with `unique` only the first of equal numbers. Shared by the
// engine tests and the fuzz targets (referenceTrim), free of any test
// framework.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/filter/StreamRun.h"
#include "engine/lists/SegmentSet.h"
#include "tests/support/ReferenceLines.h"

namespace tarvex::test {

// Bytes of code 32 or less off both ends.
inline std::string referenceTrim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return std::string(s);
}

// What a run keeps from the first `upTo` lines of the file, in list-file
// layout; the set must not be empty.
inline std::string referenceOutput(const std::string& numbersFile, const SegmentSet& segments,
                                   FilterMode mode = {}, std::size_t upTo = SIZE_MAX) {
  const std::size_t prefixLength = segments.prefixLength();
  const auto lines = referenceListFile(numbersFile);
  std::set<std::string> written;
  std::string out;
  for (std::size_t i = 0; lines && i < lines->size() && i < upTo; ++i) {
    const std::string number = referenceTrim((*lines)[i]);
    const bool found = segments.contains(std::string_view(number).substr(0, prefixLength));
    if (found == mode.exclude) continue;
    if (mode.unique && !written.insert(number).second) continue;
    out += number + "\r\n";
  }
  return out;
}

}  // namespace tarvex::test
