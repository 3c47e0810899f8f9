// The scan loop for every x86-64 CPU (SSE2), and the plain fallback where
// the compiler targets none.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/filter/LineScanKernels.h"
#include "engine/text/NationalNumber.h"

namespace tarvex::kernels {

namespace {
#include "engine/filter/LineScanLoop.inl"
}  // namespace

ScanResult scanSse2(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                    CancelToken stopRequested) {
  return scan(text, rules, lookup, kept, stopRequested);
}

}  // namespace tarvex::kernels
