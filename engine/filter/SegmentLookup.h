#pragma once
// SegmentLookup: answers "is this prefix in the segment set?" exactly as
// SegmentSet::contains does, only faster, for the length of one run.
//
// - Prefixes of exactly PrefixLength ASCII digits (1 to 8) are answered by a
//   DigitPrefixTable: from its exact bitmap, or from the answers it
//   remembers (a binary search the first time a prefix comes up).
// - Everything else goes to the binary search, and its answer is remembered
//   by the exact bytes of the prefix (a pure function of them while the set
//   does not change), up to a bounded number of distinct prefixes.
//
// Holds a reference to the set, which must not change while it is in use.
// Not thread-safe: one lookup per thread. The threads of one run may share
// one DigitPrefixTable, which is thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/filter/DigitPrefixTable.h"
#include "engine/text/Digits.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

class SegmentLookup {
 public:
  static constexpr std::size_t kMaxBitmapDigits = DigitPrefixTable::kMaxDigits;
  static constexpr std::size_t kMaxRememberedPrefixes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxRememberedBytes = std::size_t{64} << 20;

  // A lookup with a digit table of its own.
  SegmentLookup(const SegmentSet& segments, std::size_t prefixLength);
  // A lookup that shares `digits`, made for the same set and prefix length.
  SegmentLookup(const SegmentSet& segments, DigitPrefixTable& digits);

  bool contains(std::string_view prefix) {
    if (prefix.size() == digits_->digits()) {
      if (const std::optional<std::uint32_t> key = digitKey(prefix)) return containsDigits(*key, prefix);
    }
    return containsSlow(prefix);
  }

  // For a prefix of exactly digitKeyLength() ASCII digits whose value is key.
  bool containsDigits(std::uint32_t key, std::string_view prefix) {
    const int known = digits_->answer(key);
    return known >= 0 ? known != 0 : containsDigitsSlow(key, prefix);
  }

  // For the same prefix when the digit table has no answer yet.
  bool containsDigitsSlow(std::uint32_t key, std::string_view prefix) {
    const bool answer = segments_.contains(prefix);
    digits_->remember(key, answer);
    return answer;
  }

  // The length of the prefixes the digit table answers; 0 when none.
  std::size_t digitKeyLength() const { return digits_->digits(); }
  const DigitPrefixTable& digitTable() const { return *digits_; }
  bool usesDigitBitmap() const { return digits_->exact(); }

 private:
  bool containsSlow(std::string_view prefix);

  // Finds a remembered prefix by its bytes without making a string.
  struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  const SegmentSet& segments_;
  std::unique_ptr<DigitPrefixTable> ownDigits_;
  DigitPrefixTable* digits_;
  std::unordered_map<std::string, bool, BytesHash, std::equal_to<>> remembered_;
  std::size_t rememberedBytes_ = 0;
};

}  // namespace tarvex
