#include "engine/LineSplitter.h"

#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/EngineError.h"

namespace tarvex {

void LineIndex::reserve(std::size_t starts) {
  blocks_.reserve(starts / kBlock + 1);
  deltas_.reserve(starts);
}

void LineIndex::flush() {
  const std::uint64_t first = pending_[0];
  const bool narrow = pending_[pendingCount_ - 1] - first <= UINT16_MAX;
  if (narrow) {
    blocks_.push_back(first);
  } else {
    blocks_.push_back(kWideBlock | wide_.size());
    for (std::size_t k = 0; k < pendingCount_; ++k) wide_.push_back(pending_[k]);
  }
  for (std::size_t k = 0; k < pendingCount_; ++k) {
    deltas_.push_back(narrow ? static_cast<std::uint16_t>(pending_[k] - first) : 0);
  }
  starts_ += pendingCount_;
  pendingCount_ = 0;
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

void splitInto(LineIndex& index, const char* text, std::size_t size, std::int64_t maxLines,
               const std::string& path) {
  // Reserve from the line density of the first megabyte, so that a big file
  // rarely regrows its index.
  const std::size_t sample = size < (1u << 20) ? size : (1u << 20);
  std::size_t sampleEnds = 0;
  forEachLineBreakByte(text, sample, [&](std::size_t) { ++sampleEnds; });
  std::size_t guess = sample == 0 ? 1 : size / sample * sampleEnds + sampleEnds + 1;
  guess += guess / 16 + 16;
  if (guess > static_cast<std::size_t>(maxLines) + 1) guess = static_cast<std::size_t>(maxLines) + 1;
  index.reserve(guess);

  index.push(0);
  std::int64_t lines = 0;
  std::size_t next = 0;  // where the next line starts; skips the LF of CR LF
  forEachLineBreakByte(text, size, [&](std::size_t p) {
    if (p < next) return;
    if (++lines > maxLines) throw EngineError::tooManyLines(path, maxLines);
    next = (text[p] == '\r' && p + 1 < size && text[p + 1] == '\n') ? p + 2 : p + 1;
    index.push(next);
  });
  index.finish();
}

}  // namespace

LineIndex LineSplitter::split(const char* text, std::size_t size, std::int64_t maxLines,
                              const std::string& path) {
  LineIndex index;
  if (size > 0) splitInto(index, text, size, maxLines, path);
  return index;
}

}  // namespace tarvex
