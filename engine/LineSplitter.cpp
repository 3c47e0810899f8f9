/*
 * Cuts text into lines by scanning for CR and LF, 16 bytes at a time under SSE2 and byte by byte
 * for the rest. Text goes through normalize first, then split, which stores a start offset for
 * every 64th line; cursor later walks forward from the nearest stored one. The index holds offsets
 * and no text, so lookups must be given the same text again.
 */
#include "engine/LineSplitter.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/EngineError.h"

namespace tarvex {

namespace {

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at p is CR or LF.
inline unsigned lineBreakMask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}
#endif

// Calls onEnd(position) for every CR and LF in text, in ascending order.
template <typename OnEnd>
void forEachLineBreakByte(const char* text, std::size_t size, OnEnd&& onEnd) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    // Clearing the lowest set bit each round visits the breaks in ascending order.
    for (unsigned mask = lineBreakMask(text + i); mask != 0; mask &= mask - 1) {
      onEnd(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
  }
#endif
  for (; i < size; ++i) {
    if (text[i] == '\r' || text[i] == '\n') onEnd(i);
  }
}

}  // namespace

std::size_t findLineBreak(const char* text, std::size_t size, std::size_t pos) {
#if defined(__SSE2__)
  // Never reads past size, so any buffer of the text's length will do.
  for (; pos + 16 <= size; pos += 16) {
    if (const unsigned mask = lineBreakMask(text + pos)) {
      return pos + static_cast<std::size_t>(__builtin_ctz(mask));
    }
  }
#endif
  while (text[pos] != '\r' && text[pos] != '\n') ++pos;
  return pos;
}

LineCursor LineIndex::cursor(const char* text, std::int64_t i) const {
  LineCursor cursor(text, size_, checkpoints_[static_cast<std::size_t>(i >> kStrideBits)]);
  for (std::int64_t skip = i & ((std::int64_t{1} << kStrideBits) - 1); skip > 0; --skip) {
    cursor.next();
  }
  return cursor;
}

LineSplitter::ByteOrderMark LineSplitter::byteOrderMark(const char* text, std::size_t size) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  if (size >= kUtf8MarkSize && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return ByteOrderMark::Utf8;
  if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    return ByteOrderMark::Utf16;
  }
  return ByteOrderMark::None;
}

std::size_t LineSplitter::normalize(char* text, std::size_t size) {
  if (const void* nul = std::memchr(text, '\0', size)) size = static_cast<const char*>(nul) - text;
  // Every line now ends in CR or LF, which findLineBreak needs, as its last loop stops only at
  // one. Empty text stays empty and has no lines.
  if (size > 0 && text[size - 1] != '\n' && text[size - 1] != '\r') text[size++] = '\n';
  return size;
}

LineIndex LineSplitter::split(const char* text, std::size_t size, std::int64_t maxLines,
                              const std::string& path, std::size_t start) {
  LineIndex index;
  index.size_ = size;
  if (size <= start) return index;
  index.checkpoints_.push_back(start);
  std::int64_t lines = 0;
  std::size_t next = start;  // where the next line starts; skips the LF of CR LF
  constexpr std::int64_t kStrideMask = (std::int64_t{1} << LineIndex::kStrideBits) - 1;
  forEachLineBreakByte(text + start, size - start, [&](std::size_t offset) {
    const std::size_t p = start + offset;
    // A CR at 5 with an LF at 6 sets next to 7, so the LF is passed over instead of ending a
    // second line.
    if (p < next) return;
    if (++lines > maxLines) throw EngineError::tooManyLines(path, maxLines);
    next = (text[p] == '\r' && p + 1 < size && text[p + 1] == '\n') ? p + 2 : p + 1;
    if ((lines & kStrideMask) == 0 && next < size) index.checkpoints_.push_back(next);
  });
  index.count_ = lines;
  return index;
}

}  // namespace tarvex
