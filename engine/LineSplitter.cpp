#include "engine/LineSplitter.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/EngineError.h"

namespace tarvex {

std::int64_t LineIndex::count() const {
  const std::size_t starts = wide_ ? wideStarts_.size() : narrowStarts_.size();
  return starts == 0 ? 0 : static_cast<std::int64_t>(starts) - 1;
}

std::size_t LineSplitter::normalize(char* text, std::size_t size) {
  if (const void* nul = std::memchr(text, '\0', size)) size = static_cast<const char*>(nul) - text;
  if (size > 0 && text[size - 1] != '\n' && text[size - 1] != '\r') text[size++] = '\n';
  return size;
}

namespace {

// Calls onEnd(position) for every CR and LF in text, in ascending order.
template <typename OnEnd>
void forEachLineBreakByte(const char* text, std::size_t size, OnEnd&& onEnd) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    while (mask != 0) {
      onEnd(i + static_cast<std::size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < size; ++i) {
    if (text[i] == '\r' || text[i] == '\n') onEnd(i);
  }
}

template <typename Offset>
void splitInto(HugeArray<Offset>& starts, const char* text, std::size_t size,
               std::int64_t maxLines, const std::string& path) {
  // Reserve from the line density of the first megabyte, so that a big file
  // rarely regrows its index (and never doubles its peak memory doing so).
  const std::size_t sample = size < (1u << 20) ? size : (1u << 20);
  std::size_t sampleEnds = 0;
  forEachLineBreakByte(text, sample, [&](std::size_t) { ++sampleEnds; });
  std::size_t guess = sample == 0 ? 1 : size / sample * sampleEnds + sampleEnds + 1;
  guess += guess / 16 + 16;
  if (guess > static_cast<std::size_t>(maxLines) + 1) guess = static_cast<std::size_t>(maxLines) + 1;
  starts.reserve(guess);

  starts.push_back(0);
  std::size_t next = 0;  // where the next line starts; skips the LF of CR LF
  forEachLineBreakByte(text, size, [&](std::size_t p) {
    if (p < next) return;
    next = (text[p] == '\r' && p + 1 < size && text[p + 1] == '\n') ? p + 2 : p + 1;
    if (static_cast<std::int64_t>(starts.size()) > maxLines) {
      throw EngineError::tooManyLines(path, maxLines);
    }
    starts.push_back(static_cast<Offset>(next));
  });
}

}  // namespace

LineIndex LineSplitter::split(const char* text, std::size_t size, std::int64_t maxLines,
                              const std::string& path) {
  LineIndex index;
  if (size == 0) return index;
  if (size < UINT32_MAX) {
    splitInto(index.narrowStarts_, text, size, maxLines, path);
  } else {
    index.wide_ = true;
    splitInto(index.wideStarts_, text, size, maxLines, path);
  }
  return index;
}

}  // namespace tarvex
