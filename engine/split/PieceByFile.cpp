#include "engine/split/PieceByFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex {

namespace {

// A line is copied in moves of this many bytes, up to this many past its end.
constexpr std::size_t kWideMove = 16;
constexpr std::size_t kGap = 2 * kWideMove;

// Calls f(e) for the place e of each CR in p[0, n), in order. Kept lines
// hold a CR only in each line's CR LF.
template <class F>
void forEachCr(const char* p, std::size_t n, F&& f) {
  if (n == 0) return;  // an empty piece may have no buffer at all
  std::size_t base = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  for (; base + 64 <= n; base += 64) {
    std::uint64_t crs = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + base + 16 * i));
      crs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * i);
    }
    for (; crs != 0; crs &= crs - 1) f(base + static_cast<std::size_t>(std::countr_zero(crs)));
  }
#endif
  for (const char* at = p + base; (at = static_cast<const char*>(std::memchr(at, '\r', n - (at - p)))) != nullptr;
       ++at) {
    f(static_cast<std::size_t>(at - p));
  }
}

// Copies a line of `size` bytes from `from`, behind which `readable` bytes
// (its own included) may be read, to `to`, behind which kGap bytes more
// may be written.
inline void copyLine(char* to, const char* from, std::size_t size, std::size_t readable) {
  if (size <= kWideMove && readable >= kWideMove) {
    std::memcpy(to, from, kWideMove);
  } else if (size <= 2 * kWideMove && readable >= 2 * kWideMove) {
    std::memcpy(to, from, 2 * kWideMove);
  } else {
    std::memcpy(to, from, size);
  }
}

}  // namespace

template <class Index>
PieceByFile::Line* PieceByFile::sortOut(const char* p, std::size_t n, const SplitGroups& groups, const Index* table) {
  // Each line's group and size; each group's bytes.
  Line* line = lines_.data();
  std::size_t* const bytesOf = at_.data();
  const std::uint32_t unknown = groups.unknown();
  std::size_t start = 0;
  forEachCr(p, n, [&](std::size_t e) {
    const std::size_t length = e - start;
    std::uint32_t group = unknown;
    std::uint32_t key = 0;
    // Eight bytes readable: the line and at least its CR LF.
    if (length >= SegmentAtlas::kSegmentLength && readDigitKey<SegmentAtlas::kSegmentLength>(p + start, key)) {
      group = groups.ofKeyIn(table, key);
    }
    const auto bytes = static_cast<std::uint32_t>(length + 2);
    *line++ = {group, bytes};
    bytesOf[group] += bytes;
    start = e + 2;
  });
  return line;
}

template <class Index>
PieceByFile::Line* PieceByFile::sortOutByNumbers(const KeptLines& kept, const SplitGroups& groups,
                                                 const Index* table) {
  Line* line = lines_.data();
  std::size_t* const bytesOf = at_.data();
  const std::uint32_t unknown = groups.unknown();
  kept.forEachEntryAndNumber([&](std::string_view entry, std::string_view number) {
    std::uint32_t group = unknown;
    std::uint32_t key = 0;
    // Eight bytes readable: the number and at least its CR LF.
    if (number.size() >= SegmentAtlas::kSegmentLength &&
        readDigitKey<SegmentAtlas::kSegmentLength>(number.data(), key)) {
      group = groups.ofKeyIn(table, key);
    }
    const auto bytes = static_cast<std::uint32_t>(entry.size() + 2);
    *line++ = {group, bytes};
    bytesOf[group] += bytes;
  });
  return line;
}

template <class Index>
bool PieceByFile::sortOutSameLength(const char* p, std::size_t n, std::size_t count, const SplitGroups& groups,
                                    const Index* table) {
  const char* const firstEnd = static_cast<const char*>(std::memchr(p, '\r', n));
  if (firstEnd == nullptr) return false;
  const std::size_t size = static_cast<std::size_t>(firstEnd - p) + 2;
  // Each line's CR where a line of the first one's length ends: kept lines
  // hold one CR each, so then every line has that length.
  if (size - 2 < SegmentAtlas::kSegmentLength || size * count != n) return false;
  std::size_t* const bytesOf = at_.data();
  const std::uint32_t unknown = groups.unknown();
  Line* line = lines_.data();
  for (const char* at = p; at != p + n; at += size, ++line) {
    if (at[size - 2] != '\r') {
      std::fill(at_.begin(), at_.end(), 0);
      return false;
    }
    std::uint32_t group = unknown;
    std::uint32_t key = 0;
    if (readDigitKey<SegmentAtlas::kSegmentLength>(at, key)) group = groups.ofKeyIn(table, key);
    line->group = group;
    bytesOf[group] += size;
  }
  sameLength_ = size;
  return true;
}

void PieceByFile::fill(const KeptLines& kept, const SplitGroups& groups) {
  const std::string_view all = kept.bytes();
  const char* const p = all.data();
  const std::size_t n = all.size();
  const auto count = static_cast<std::size_t>(kept.count());
  if (lines_.size() < count) lines_.resize(count);
  at_.assign(groups.count(), 0);
  sameLength_ = 0;
  // Lines of one length (the usual list) need no search for their ends. A
  // number form's lines go to the file of the number they were compared
  // by, not of their first characters.
  const bool sameLength = !kept.hasNumbers() && count > 0 &&
                          (groups.narrow() != nullptr ? sortOutSameLength(p, n, count, groups, groups.narrow())
                                                      : sortOutSameLength(p, n, count, groups, groups.wide()));
  const Line* const last =
      sameLength ? lines_.data() + count
      : kept.hasNumbers()
          ? (groups.narrow() != nullptr ? sortOutByNumbers(kept, groups, groups.narrow())
                                        : sortOutByNumbers(kept, groups, groups.wide()))
          : (groups.narrow() != nullptr ? sortOut(p, n, groups, groups.narrow()) : sortOut(p, n, groups, groups.wide()));

  // Each group's stretch, a gap after it.
  stretches_.clear();
  std::size_t total = 0;
  for (std::size_t group = 0; group < at_.size(); ++group) {
    if (at_[group] == 0) continue;
    stretches_.push_back({static_cast<std::uint32_t>(group), total, total + at_[group]});
    at_[group] = total;
    total = stretches_.back().end + kGap;
  }
  if (bytes_.size() < total) bytes_.resize(total);

  char* const out = bytes_.data();
  std::size_t* const at = at_.data();
  std::size_t from = 0;
  if (sameLength_ != 0 && sameLength_ <= kWideMove) {
    // Every line one wide move (the gap after each stretch takes its rest).
    for (const Line* l = lines_.data(); l != last; ++l) {
      std::size_t& to = at[l->group];
      if (n - from >= kWideMove) {
        std::memcpy(out + to, p + from, kWideMove);
      } else {
        std::memcpy(out + to, p + from, sameLength_);
      }
      to += sameLength_;
      from += sameLength_;
    }
    return;
  }
  for (const Line* l = lines_.data(); l != last; ++l) {
    const std::uint32_t bytes = sameLength_ != 0 ? static_cast<std::uint32_t>(sameLength_) : l->bytes;
    std::size_t& to = at[l->group];
    copyLine(out + to, p + from, bytes, n - from);
    to += bytes;
    from += bytes;
  }
}

}  // namespace tarvex
