#include "engine/LineFilter.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/LineSplitter.h"

namespace tarvex {

namespace {

// True when the first N (1 to 8) bytes at p are ASCII digits; key is then
// their value. Reads 8 bytes.
template <std::size_t N>
inline bool digitKey(const char* p, std::uint32_t& key) {
  static_assert(N >= 1 && N <= 8);
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // Only the first N bytes count; carries and borrows run from them
    // towards later bytes, and a byte that sends one is no digit itself.
    constexpr std::uint64_t kUsed = N == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * N)) - 1;
    const std::uint64_t digits = x - 0x3030303030303030ull;
    if ((((x + 0x4646464646464646ull) | digits) & 0x8080808080808080ull & kUsed) != 0) return false;
    // Leading zero digits in front, then the usual eight-digit combine.
    std::uint64_t v = digits << (8 * (8 - N));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    key = static_cast<std::uint32_t>(v);
    return true;
  } else {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < N; ++i) {
      const unsigned digit = static_cast<unsigned char>(p[i]) - unsigned{'0'};
      if (digit > 9) return false;
      value = value * 10 + digit;
    }
    key = value;
    return true;
  }
}

// Bit k set when byte k of the 64 at p ends a line: a CR, or an LF that
// does not follow a CR. crBefore carries the last byte's CR to the next call.
inline std::uint64_t lineEndMask(const char* p, std::uint64_t& crBefore) {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    cr |= static_cast<std::uint64_t>(static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))))
          << (16 * i);
    lf |= static_cast<std::uint64_t>(static_cast<unsigned>(
              _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))))
          << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    cr |= std::uint64_t{p[i] == '\r'} << i;
    lf |= std::uint64_t{p[i] == '\n'} << i;
  }
#endif
  const std::uint64_t ends = cr | (lf & ~((cr << 1) | crBefore));
  crBefore = cr >> 63;
  return ends;
}

// The loop for one kind of lookup: Digits is the digit table's prefix
// length (0: none), Exact whether the table is the exact bitmap. Fixing both
// at compile time keeps the common line at a few dozen instructions.
// CR then LF, read as one 16-bit value.
constexpr std::uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;

template <std::size_t Digits, bool Exact>
std::int32_t filterLinesWith(const char* text, std::size_t& pos, std::int32_t lines,
                             std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                             const std::atomic<bool>& stopRequested, bool exclude) {
  const DigitPrefixTable& table = lookup.digitTable();
  std::size_t start = pos;
  // Line ends come from masks of 64 bytes at a time, so finding the next
  // line does not wait for the work on this one. The byte before a line
  // start is never the CR of a CR LF, so the first block needs no carry.
  std::size_t base = start;
  std::uint64_t crBefore = 0;
  std::uint64_t ends = lineEndMask(text + base, crBefore);
  std::int32_t done = 0;
  for (; done < lines; ++done) {
    if (stopRequested.load(std::memory_order_relaxed)) break;
    while (ends == 0) {
      base += 64;
      ends = lineEndMask(text + base, crBefore);
    }
    const std::size_t end = base + static_cast<std::size_t>(std::countr_zero(ends));
    ends &= ends - 1;
    std::string_view number(text + start, end - start);
    if (number.empty() || static_cast<unsigned char>(number.front()) <= 32 ||
        static_cast<unsigned char>(number.back()) <= 32) {
      number = trimControlAndBlank(number);
    }
    // Past the LF of a CR LF; the padding's zero stands after a CR that
    // ends the text.
    std::uint16_t pair;
    std::memcpy(&pair, text + end, sizeof pair);
    start = end + 1 + (pair == kCrLf ? 1 : 0);

    bool keep;
    std::uint32_t key;
    if constexpr (Digits != 0) {
      if (number.size() >= Digits && digitKey<Digits>(number.data(), key)) {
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
                           const std::atomic<bool>& stopRequested, bool exclude) {
  return exact ? filterLinesWith<Digits, true>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude)
               : filterLinesWith<Digits, false>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
}

}  // namespace

std::int32_t filterLines(const char* text, std::size_t& pos, std::int32_t lines,
                         std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                         const std::atomic<bool>& stopRequested, bool exclude) {
  const bool exact = lookup.usesDigitBitmap();
  switch (lookup.digitKeyLength()) {
    case 1: return filterLinesOf<1>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 2: return filterLinesOf<2>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 3: return filterLinesOf<3>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 4: return filterLinesOf<4>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 5: return filterLinesOf<5>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 6: return filterLinesOf<6>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 7: return filterLinesOf<7>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    case 8: return filterLinesOf<8>(exact, text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
    default: return filterLinesWith<0, false>(text, pos, lines, prefixLength, lookup, out, stopRequested, exclude);
  }
}

}  // namespace tarvex
