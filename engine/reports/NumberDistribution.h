#pragma once
// NumberDistribution: where a numbers file's lines come from, for the
// window's 号码分布. Every line a run examines (the same line ends, a NUL
// ends the text, a UTF-8 byte-order mark is skipped, blanks around a line
// are trimmed) is counted once: an 11-digit mobile number (eleven ASCII
// digits whose first seven lie in the atlas's range 1300000..1999999) by
// the place and carrier of its first seven digits in the atlas, the rule of
// the place counts (PlaceCounts.h); any other line (blank, shorter, longer,
// not all digits) as a line that is no mobile number.
//
// The file is streamed through the ordered run (OrderedRun.h, FilePieces.h)
// with every line kept: each piece is counted on the worker that scanned
// it, on every core, and added to the totals in file order, so after a stop
// the counts are exactly those of the file's first `lines` lines. Memory:
// the run's pieces, whatever the file's size; no line limit.
//
// With a number form (NumberForm.h) other than the plain one, each line is
// counted by the number the form compares (the number a run under that
// form looks up, and a split files the line by); a column's header line is
// counted as a line that is no mobile number.
//
// Threads: one call per count, on the thread that counts; `progress` (its
// bytes read of the file's size, and the lines counted) and the flag behind
// `stop` are shared with any thread. Errors: NumbersStream::open's ("Cannot
// open file %s", cause Utf16Text for UTF-16 text) before anything is
// counted, "Cannot open file %s" for a failed read, "Out of memory".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/base/ReadProgress.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/OrderedRun.h"

namespace tarvex {

struct NumberDistribution {
  // Mobile numbers per place and carrier: index (city + 1) * kCarrierKinds
  // + carrier, city -1 (no place) first. Sized for the atlas counted with.
  std::vector<std::int64_t> numbers;
  std::int64_t notMobile = 0;  // lines that are no 11-digit mobile number
  std::int64_t lines = 0;      // every line counted
  bool stopped = false;        // a stop ended the count before the file's end

  std::int64_t at(int city, Carrier carrier) const {
    return numbers[static_cast<std::size_t>(city + 1) * kCarrierKinds + static_cast<std::size_t>(carrier)];
  }
};

// True for a trimmed line that is an 11-digit mobile number.
bool isMobileNumber(std::string_view line);

// A stop before the file is open gives empty counts, stopped.
NumberDistribution countDistribution(const std::string& path, const SegmentAtlas& atlas, CancelToken stop,
                                     ReadProgress* progress = nullptr, const RunSplit& split = {},
                                     FileEnv& env = FileEnv::standard(), const NumberForm& form = {});

}  // namespace tarvex
