/*
 * Sizes the table for every key of one length and, in the exact form, sets the segments' bits up
 * front; otherwise the words stay zero, meaning not asked yet.
 */
#include "engine/filter/DigitPrefixTable.h"

#include <string>

#include "engine/text/Digits.h"

namespace tarvex {

DigitPrefixTable::DigitPrefixTable(const SegmentSet& segments, std::size_t prefixLength) {
  if (prefixLength < 1 || prefixLength > kMaxDigits) return;
  exact_ = segments.order().digitsCompareByBytes();
  for (const std::string& s : segments.entries()) exact_ = exact_ && allDigits(s);

  std::uint64_t keys = 1;
  for (std::size_t i = 0; i < prefixLength; ++i) keys *= 10;
  const std::uint64_t keysPerWord = exact_ ? 64 : 32;
  // The added word covers the remainder: 3 digits give 1000 keys, 15 full words of 64 and 40 keys
  // more.
  const std::size_t words = static_cast<std::size_t>(keys / keysPerWord + 1);
  storage_.reserve(words * sizeof(std::uint64_t));
  words_ = reinterpret_cast<std::uint64_t*>(storage_.data());
  digits_ = prefixLength;
  if (!exact_) return;
  for (const std::string& s : segments.entries()) {
    if (s.size() != prefixLength) continue;
    const std::uint32_t key = *digitKey(s);
    words_[key >> 6] |= std::uint64_t{1} << (key & 63);
  }
}

}  // namespace tarvex
