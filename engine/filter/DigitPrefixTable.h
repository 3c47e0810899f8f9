#pragma once
// DigitPrefixTable: a segment set's answers for prefixes of exactly
// PrefixLength ASCII digits (1 to 8 of them), indexed by the prefix's value.
//
// - Exact bitmap: when every segment is ASCII digits and the order tells
//   digit strings apart by their bytes (TextOrder::digitsCompareByBytes),
//   one bit per key holds the answer from the start.
// - Otherwise two bits per key remember the binary search's answer once some
//   lookup has asked: "not asked yet", "no", "yes". The answer is a pure
//   function of the prefix's bytes while the set does not change, so which
//   thread writes it first does not matter.
//
// The table lives on a fresh zeroed mapping: pages no key lands on are never
// touched. Thread-safe: any number of threads may ask and remember at once
// (atomic words, relaxed order). Built for one set and length; the set must
// not change while the table is in use.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/base/HugeBuffer.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

class DigitPrefixTable {
 public:
  static constexpr std::size_t kMaxDigits = 8;

  // Not in use (digits() == 0) when prefixLength is 0 or above kMaxDigits.
  DigitPrefixTable(const SegmentSet& segments, std::size_t prefixLength);

  std::size_t digits() const { return digits_; }
  bool exact() const { return exact_; }
  // The table itself for the scan loop: one bit per key (exact), or two
  // (remembered, read only through atomic loads: other threads add answers).
  const std::uint64_t* words() const { return words_; }

  // The answer for a key below 10^digits(): 1 or 0, or -1 when no lookup
  // has remembered it yet (never for the exact bitmap).
  int answer(std::uint32_t key) const {
    return exact_ ? static_cast<int>(exactAnswer(key)) : rememberedAnswer(key);
  }
  // answer() for a table known to be exact, or known not to be.
  bool exactAnswer(std::uint32_t key) const { return (load(key >> 6) >> (key & 63)) & 1; }
  int rememberedAnswer(std::uint32_t key) const {
    const unsigned two = static_cast<unsigned>(load(key >> 5) >> ((key & 31) * 2)) & 3;
    return two == 0 ? -1 : static_cast<int>(two >> 1);
  }
  void remember(std::uint32_t key, bool answer) {
    if (exact_) return;
    const std::uint64_t two = answer ? 3 : 1;
    std::atomic_ref<std::uint64_t>(words_[key >> 5]).fetch_or(two << ((key & 31) * 2),
                                                             std::memory_order_relaxed);
  }

 private:
  std::uint64_t load(std::size_t word) const {
    return std::atomic_ref<std::uint64_t>(words_[word]).load(std::memory_order_relaxed);
  }

  HugeBuffer storage_;
  std::uint64_t* words_ = nullptr;
  std::size_t digits_ = 0;
  bool exact_ = false;
};

}  // namespace tarvex
