/*
 * Answers prefix lookups from a hash table of earlier answers and asks the segment set on a miss.
 * Slots hold a hash, a length and an offset into keys_, where the prefix bytes lie end to end.
 */
#include "engine/SegmentLookup.h"

#include <cstring>

namespace tarvex {

namespace {

std::uint64_t hashBytes(std::string_view s) {
  // FNV-1a followed by a final mix; prefixes are short.
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h;
}

}  // namespace

SegmentLookup::SegmentLookup(const SegmentSet& segments, std::size_t prefixLength)
    : segments_(segments),
      ownDigits_(std::make_unique<DigitPrefixTable>(segments, prefixLength)),
      digits_(ownDigits_.get()),
      slots_(1024) {}

// The caller's table is only pointed to, so it must outlive this object.
SegmentLookup::SegmentLookup(const SegmentSet& segments, DigitPrefixTable& digits)
    : segments_(segments), digits_(&digits), slots_(1024) {}

bool SegmentLookup::containsSlow(std::string_view prefix) {
  const std::uint64_t hash = hashBytes(prefix);
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.answer < 0) break;
    // Bytes are compared too, since different prefixes can share a hash.
    if (slot.hash == hash && slot.length == prefix.size() &&
        std::memcmp(keys_.data() + slot.offset, prefix.data(), prefix.size()) == 0) {
      return slot.answer != 0;
    }
  }
  const bool answer = segments_.contains(prefix);
  // Past either limit a prefix is still answered, just not stored.
  if (remembered_ >= kMaxRememberedPrefixes || keys_.size() + prefix.size() > kMaxRememberedBytes) {
    return answer;
  }
  // With 1024 slots, the 513th prefix doubles the table. Free slots must remain, because the probe
  // for an unknown prefix ends at one.
  if ((remembered_ + 1) * 2 > slots_.size()) {
    // Keep the table at most half full.
    std::vector<Slot> bigger(slots_.size() * 2);
    mask = bigger.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.answer < 0) continue;
      std::size_t j = slot.hash & mask;
      while (bigger[j].answer >= 0) j = (j + 1) & mask;
      bigger[j] = slot;
    }
    slots_ = std::move(bigger);
    // The new mask can move the prefix's home slot, so its place is searched again.
    i = hash & mask;
    while (slots_[i].answer >= 0) i = (i + 1) & mask;
  }
  Slot& slot = slots_[i];
  slot.hash = hash;
  slot.offset = static_cast<std::uint32_t>(keys_.size());
  slot.length = static_cast<std::uint32_t>(prefix.size());
  slot.answer = answer ? 1 : 0;
  keys_.append(prefix);
  ++remembered_;
  return answer;
}

}  // namespace tarvex
