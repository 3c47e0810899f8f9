/*
 * Answers the prefixes the digit table does not cover from a map of past answers, falling back to
 * the set's own search.
 */
#include "engine/filter/SegmentLookup.h"

namespace tarvex {

// digits_ is initialized from ownDigits_, so ownDigits_ must stay declared before it.
SegmentLookup::SegmentLookup(const SegmentSet& segments, std::size_t prefixLength)
    : segments_(segments),
      ownDigits_(std::make_unique<DigitPrefixTable>(segments, prefixLength)),
      digits_(ownDigits_.get()) {}

SegmentLookup::SegmentLookup(const SegmentSet& segments, DigitPrefixTable& digits)
    : segments_(segments), digits_(&digits) {}

bool SegmentLookup::containsSlow(std::string_view prefix) {
  if (const auto known = remembered_.find(prefix); known != remembered_.end()) return known->second;
  const bool answer = segments_.contains(prefix);
  // A prefix over either limit is still answered, just searched again next time; nothing is
  // evicted.
  if (remembered_.size() < kMaxRememberedPrefixes && rememberedBytes_ + prefix.size() <= kMaxRememberedBytes) {
    remembered_.emplace(prefix, answer);
    rememberedBytes_ += prefix.size();
  }
  return answer;
}

}  // namespace tarvex
