#pragma once
// LineEnds: the engine's one rule for where a line ends, in the widths its
// scanners read. A line ends at every CR and at every LF that does not
// follow a CR (so CR LF is one end, LF CR two).
// - endsInOpenLine: a last line without an end is a line.
// - isLineEnd: one byte.
// - lineEnds16: a mask of the 16 bytes at text + p, looking back at the
//   byte before them (none before position 0); the splitter's block counts.
// - countLineEnds: how many of a stretch of bytes end lines; the splitter's
//   and the streamed count's way through a text.
// - lineEnds64: a mask of the 64 bytes at p, the CR before them carried from
//   the previous call; the filter's walk from line to line.
// Pure functions; any thread.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex {

// Whether a text whose last byte is `last` ends in a line without its end:
// that line is a line all the same (an empty text ends in none).
inline bool endsInOpenLine(char last) { return last != '\n' && last != '\r'; }

inline bool isLineEnd(const char* text, std::size_t p) {
  return text[p] == '\r' || (text[p] == '\n' && (p == 0 || text[p - 1] != '\r'));
}

#if defined(__SSE2__)
inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF for each of the 16 bytes at text + p that ends a line.
inline __m128i lineEndBytes16(const char* text, std::size_t p) {
  const __m128i v = load16(text + p);
  const __m128i before = p == 0 ? _mm_slli_si128(v, 1) : load16(text + p - 1);
  const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
  return _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                      _mm_andnot_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('\r')), lf));
}
#endif

// Bit k set when byte p + k ends a line; reads 16 bytes and the one before.
inline unsigned lineEnds16(const char* text, std::size_t p) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(lineEndBytes16(text, p)));
#else
  unsigned mask = 0;
  for (unsigned k = 0; k < 16; ++k) mask |= unsigned{isLineEnd(text, p + k)} << k;
  return mask;
#endif
}

// Line ends in text[begin, end), looking back at the byte before begin as
// lineEnds16 does; end - begin at most 4080 so that no byte counter
// overflows.
inline std::size_t countLineEnds(const char* text, std::size_t begin, std::size_t end) {
  std::size_t count = 0;
  std::size_t p = begin;
#if defined(__SSE2__)
  __m128i counters = _mm_setzero_si128();  // each 0xFF adds one
  for (; p + 16 <= end; p += 16) counters = _mm_sub_epi8(counters, lineEndBytes16(text, p));
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  count = static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
          static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
  for (; p < end; ++p) count += isLineEnd(text, p) ? 1 : 0;
  return count;
}

// Bit k set when byte k of the 64 at p ends a line; crBefore says whether
// the byte before p is a CR and carries the last byte's CR to the next call.
inline std::uint64_t lineEnds64(const char* p, std::uint64_t& crBefore) {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 4; ++i) {
    const __m128i v = load16(p + 16 * i);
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

}  // namespace tarvex
