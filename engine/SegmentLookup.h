#pragma once
// SegmentLookup: answers "is this prefix in the segment set?" exactly as
// SegmentSet::contains does, only faster, for the length of one run.
//
// - Digit bitmap: when every segment is ASCII digits, the order tells digit
//   strings apart by their bytes (TextOrder::digitsCompareByBytes) and the
//   prefix length is 1..8, a prefix of exactly that many digits is answered
//   from one bit per possible key. Equal in the order then means equal bytes,
//   so the bit says what the binary search would.
// - Everything else goes to the binary search, and its answer is remembered
//   by the exact bytes of the prefix (a pure function of them while the set
//   does not change), up to a bounded number of distinct prefixes.
//
// Holds a reference to the set, which must not change while it is in use.
// Not thread-safe: one run, one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SegmentSet.h"

namespace tarvex {

class SegmentLookup {
 public:
  static constexpr std::size_t kMaxBitmapDigits = 8;
  static constexpr std::size_t kMaxRememberedPrefixes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxRememberedBytes = std::size_t{64} << 20;

  SegmentLookup(const SegmentSet& segments, std::size_t prefixLength);

  bool contains(std::string_view prefix) {
    if (bitmapDigits_ != 0 && prefix.size() == bitmapDigits_) {
      std::uint64_t key = 0;
      for (const char c : prefix) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return containsSlow(prefix);
        key = key * 10 + digit;
      }
      return (bitmap_[key >> 6] >> (key & 63)) & 1;
    }
    return containsSlow(prefix);
  }

  bool usesDigitBitmap() const { return bitmapDigits_ != 0; }

 private:
  bool containsSlow(std::string_view prefix);

  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;  // of the key bytes in keys_
    std::uint32_t length = 0;
    std::int8_t answer = -1;   // -1: empty slot
  };

  const SegmentSet& segments_;
  std::size_t bitmapDigits_ = 0;
  std::vector<std::uint64_t> bitmap_;
  std::vector<Slot> slots_;  // open addressing, power-of-two size
  std::string keys_;
  std::size_t remembered_ = 0;
};

}  // namespace tarvex
