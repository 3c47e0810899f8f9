#pragma once
// EveryLine: the segment choice under which a run keeps every line it
// examines (trimmed, a blank one as an empty entry), for the runs that sort
// or count a whole file (a split with no segment choice, the distribution).
//
// In the plain form a trimmed line never starts with a blank, so excluding
// the lines whose first byte is " " leaves none out and lets digit lines
// take the scan's fast path (the empty prefix, in the set for every line,
// would send each one through the general path). A number form compares a
// field or a number read out of the line, which may start with anything:
// there the empty prefix keeps every line.
// A value; build it once per run.

#include "engine/filter/NumberForm.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

struct EveryLine {
  explicit EveryLine(const NumberForm& form) : exclude(form.plain()) {
    segments.insert(exclude ? " " : "");
  }

  SegmentSet segments;
  bool exclude;
};

}  // namespace tarvex
