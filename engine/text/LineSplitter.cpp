#include "engine/text/LineSplitter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "engine/base/EngineError.h"
#include "engine/text/LineEnds.h"
#include "engine/base/Parallel.h"

namespace tarvex {

namespace {

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at p is CR or LF: a break, whether or not
// it ends a line (the LF of a CR LF does not).
inline unsigned lineBreakMask(const char* p) {
  const __m128i v = load16(p);
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}
#endif

}  // namespace

std::size_t findLineBreak(const char* text, std::size_t size, std::size_t pos) {
#if defined(__SSE2__)
  // Never reads past size, so any buffer of the text's length will do.
  for (; pos + 16 <= size; pos += 16) {
    if (const unsigned mask = lineBreakMask(text + pos)) {
      return pos + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
#endif
  while (text[pos] != '\r' && text[pos] != '\n') ++pos;
  return pos;
}

std::size_t LineIndex::lineStart(const char* text, std::int64_t i) const {
  if (i == 0) return 0;
  // Line i starts after line end i - 1: find its block, then scan the block.
  std::uint64_t skip = static_cast<std::uint64_t>(i - 1);
  std::size_t low = 0;
  std::size_t high = endsThrough_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (endsThrough_[mid] > skip) high = mid;
    else low = mid + 1;
  }
  if (low > 0) skip -= endsThrough_[low - 1];
  for (std::size_t p = low * kBlockBytes;; p += 16) {
    unsigned mask = lineEnds16(text, p);
    const auto ends = static_cast<std::uint64_t>(std::popcount(mask));
    if (skip < ends) {
      for (; skip > 0; --skip) mask &= mask - 1;
      return nextLineStart(text, size_, p + static_cast<std::size_t>(std::countr_zero(mask)));
    }
    skip -= ends;
  }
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
  if (size > 0 && endsInOpenLine(text[size - 1])) text[size++] = '\n';
  std::memset(text + size, 0, kPadding);
  return size;
}

LineIndex LineSplitter::split(const char* text, std::size_t size, std::int64_t maxLines,
                              const std::string& path, unsigned threads, CancelToken cancel) {
  static_assert(LineIndex::kBlockBytes % 16 == 0 && LineIndex::kBlockBytes <= 4080);
  constexpr std::size_t kBlock = LineIndex::kBlockBytes;
  LineIndex index;
  index.size_ = size;
  const std::size_t blocks = (size + kBlock - 1) / kBlock;
  index.endsThrough_.resize(blocks);

  // Each block's count stands alone (a vector looks at the byte before it
  // itself), so big texts are counted on every core, then summed up.
  constexpr std::size_t kCancelBlocks = 4096;  // looks at the flag every 4 MiB
  std::atomic<bool> cancelled{false};
  auto countBlocks = [&](std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      if ((b - first) % kCancelBlocks == 0 && cancel.requested()) {
        cancelled.store(true, std::memory_order_relaxed);
        return;
      }
      const std::size_t begin = b * kBlock;
      index.endsThrough_.set(b, static_cast<std::uint32_t>(countLineEnds(text, begin, std::min(begin + kBlock, size))));
    }
  };
  constexpr std::size_t kBytesPerThread = std::size_t{16} << 20;
  const std::size_t parts = threads != 0 ? threads : partsFor(size, kBytesPerThread);
  inParallel(parts, [&](std::size_t part) { countBlocks(blocks * part / parts, blocks * (part + 1) / parts); });
  if (cancelled.load(std::memory_order_relaxed)) throw EngineError::cancelled();

  // The block counts are 32-bit.
  const std::int64_t limit = std::min<std::int64_t>(maxLines, std::numeric_limits<std::uint32_t>::max());
  std::int64_t lines = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    lines += index.endsThrough_[b];
    if (lines > limit) throw EngineError::tooManyLines(path, limit);
    index.endsThrough_.set(b, static_cast<std::uint32_t>(lines));
  }
  index.count_ = lines;
  return index;
}

}  // namespace tarvex
