#pragma once
// The kernels behind LineScan.h, one per CPU family; LineScan.cpp chooses.

#include "engine/filter/LineScan.h"

namespace tarvex::kernels {

ScanResult scanSse2(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                    CancelToken stopRequested);

#if defined(__x86_64__) || defined(_M_X64)
#define TARVEX_HAS_AVX2_KERNEL 1
ScanResult scanAvx2(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                    CancelToken stopRequested);
#endif

}  // namespace tarvex::kernels
