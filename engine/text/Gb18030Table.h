#pragma once
// The GB18030 decoding table as make-gb18030-table.py writes it at build
// time (the generated Gb18030Table.cpp in the build folder). Only
// Gb18030.cpp reads it. Constant data; any thread.

#include <cstdint>

namespace tarvex::gb18030_table {

// Two-byte sequences: lead 0x81 .. 0xFE, trail 0x40 .. 0x7E then 0x80 .. 0xFE
// (190 trails); the UTF-16 unit each stands for, 0 where none.
inline constexpr int kLeads = 126;
inline constexpr int kTrails = 190;
extern const char16_t kTwoByte[kLeads * kTrails];

// Four-byte sequences below U+10000, by their linear index
// ((b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30)):
// each range runs from its index and code point, one by one, up to the next
// range's index; the last one up to kFourByteBmpEnd.
struct FourByteRange {
  std::uint32_t linear;
  char16_t first;
};
extern const FourByteRange kFourByteRanges[];
extern const int kFourByteRangeCount;
extern const std::uint32_t kFourByteBmpEnd;

}  // namespace tarvex::gb18030_table
