#include "engine/filter/LineFilter.h"

#include <bit>
#include <cstring>

#include "engine/text/Digits.h"
#include "engine/text/LineEnds.h"
#include "engine/text/LineSplitter.h"

namespace tarvex {

namespace {

// CR then LF, read as one 16-bit value.
constexpr std::uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;

// The loop for one kind of lookup: Digits is the digit table's prefix
// length (0: none), Exact whether the table is the exact bitmap. Fixing both
// at compile time keeps the common line at a few dozen instructions.

template <std::size_t Digits, bool Exact>
std::int32_t filterLinesWith(const char* text, std::size_t& pos, std::int32_t lines,
                             std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                             CancelToken stopRequested, bool exclude, std::size_t end) {
  const DigitPrefixTable& table = lookup.digitTable();
  std::size_t start = pos;
  // Line ends come from masks of 64 bytes at a time, so finding the next
  // line does not wait for the work on this one. The byte before a line
  // start is never the CR of a CR LF, so the first block needs no carry.
  std::size_t base = start;
  std::uint64_t crBefore = 0;
  std::uint64_t ends = lineEnds64(text + base, crBefore);
  std::int32_t done = 0;
  for (; done < lines; ++done) {
    if (start >= end || stopRequested.requested()) break;
    while (ends == 0) {
      base += 64;
      ends = lineEnds64(text + base, crBefore);
    }
    const std::size_t lineEnd = base + static_cast<std::size_t>(std::countr_zero(ends));
    ends &= ends - 1;
    std::string_view number(text + start, lineEnd - start);
    if (number.empty() || static_cast<unsigned char>(number.front()) <= 32 ||
        static_cast<unsigned char>(number.back()) <= 32) {
      number = trimControlAndBlank(number);
    }
    // Past the LF of a CR LF; the padding's zero stands after a CR that
    // ends the text.
    std::uint16_t pair;
    std::memcpy(&pair, text + lineEnd, sizeof pair);
    start = lineEnd + 1 + (pair == kCrLf ? 1 : 0);

    bool keep;
    std::uint32_t key;
    if constexpr (Digits != 0) {
      if (number.size() >= Digits && readDigitKey<Digits>(number.data(), key)) {
        if constexpr (Exact) {
          keep = table.exactAnswer(key);
        } else {
          const int known = table.rememberedAnswer(key);
          keep = known >= 0 ? known != 0 : lookup.containsDigitsSlow(key, number.substr(0, Digits));
        }
        if (keep != exclude) out.append(number);
        continue;
      }
    }
    keep = lookup.contains(number.substr(0, prefixLength));
    if (keep != exclude) out.append(number);
  }
  pos = start;
  return done;
}

template <std::size_t Digits>
std::int32_t filterLinesOf(bool exact, const char* text, std::size_t& pos, std::int32_t lines,
                           std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                           CancelToken stopRequested, bool exclude, std::size_t end) {
  return exact ? filterLinesWith<Digits, true>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end)
               : filterLinesWith<Digits, false>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
}

}  // namespace

std::int32_t filterLines(const char* text, std::size_t& pos, std::int32_t lines,
                         std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                         CancelToken stopRequested, bool exclude, std::size_t end) {
  const bool exact = lookup.usesDigitBitmap();
  switch (lookup.digitKeyLength()) {
    case 1: return filterLinesOf<1>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 2: return filterLinesOf<2>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 3: return filterLinesOf<3>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 4: return filterLinesOf<4>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 5: return filterLinesOf<5>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 6: return filterLinesOf<6>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 7: return filterLinesOf<7>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    case 8: return filterLinesOf<8>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
    default: return filterLinesWith<0, false>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude, end);
  }
}

}  // namespace tarvex
