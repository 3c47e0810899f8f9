// The scan loop for CPUs with AVX2 and BMI2, chosen at run time. Built
// without -mavx2: only the loop's own functions carry the target (see
// LineScanLoop.inl), so no shared inline code needs AVX2.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <immintrin.h>

#include "engine/filter/LineScanKernels.h"
#include "engine/text/NationalNumber.h"

#define TARVEX_SCAN_AVX2 1

namespace tarvex::kernels {

namespace {
#include "engine/filter/LineScanLoop.inl"
}  // namespace

ScanResult scanAvx2(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                    CancelToken stopRequested) {
  return scan(text, rules, lookup, kept, stopRequested);
}

}  // namespace tarvex::kernels
