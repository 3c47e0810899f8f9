#include "engine/LineFilter.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/LineSplitter.h"

namespace tarvex {

namespace {

// True when the first n (1 to 8) bytes at p are ASCII digits; key is then
// their value. Reads 8 bytes.
inline bool digitKey(const char* p, std::size_t n, std::uint32_t& key) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    // A digit is 0x30..0x39: high nibble 3, and still 3 after adding 6.
    // Carries and borrows run towards later bytes, which `used` drops.
    const std::uint64_t used = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull;
    constexpr std::uint64_t kZeros = 0x3030303030303030ull;
    if ((x & kHigh & used) != (kZeros & used)) return false;
    if (((x + 0x0606060606060606ull) & kHigh & used) != (kZeros & used)) return false;
    // Leading zero digits in front, then the usual eight-digit combine.
    std::uint64_t v = (x - kZeros) << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    key = static_cast<std::uint32_t>(v);
    return true;
  } else {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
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

}  // namespace

std::int32_t filterLines(const char* text, std::size_t& pos, std::int32_t lines,
                         std::size_t prefixLength, SegmentLookup& lookup, KeptLines& out,
                         const std::atomic<bool>& stopRequested) {
  const std::size_t digitLength = lookup.digitKeyLength();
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
    // The padding's zero stands after a CR that ends the text.
    start = end + ((text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);

    std::uint32_t key;
    const bool keep = digitLength != 0 && number.size() >= digitLength &&
                              digitKey(number.data(), digitLength, key)
                          ? lookup.containsDigits(key, number.substr(0, digitLength))
                          : lookup.contains(number.substr(0, prefixLength));
    if (keep) out.append(number);
  }
  pos = start;
  return done;
}

}  // namespace tarvex
