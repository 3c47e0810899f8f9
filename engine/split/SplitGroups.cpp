/*
 * Gives each pair of city and carrier a group by its file name, then spreads those groups over a
 * table with one entry per segment. Names are thus built per place, not per segment.
 */
#include "engine/split/SplitGroups.h"

#include <limits>
#include <unordered_map>
#include <utility>

namespace tarvex {

SplitGroups::SplitGroups(const SegmentAtlas& atlas, SplitFields fields) {
  // Each place's group, from the names alone: places are
  // (city + 1) * kCarrierKinds + carrier, city -1 for no place.
  std::unordered_map<std::string, std::uint32_t> groupOfKey;
  std::vector<std::uint32_t> groupOfPlace;
  const std::size_t places = (atlas.cities().size() + 1) * kCarrierKinds;
  groupOfPlace.reserve(places);
  // Undoes the place formula: code 0 is city -1 with carrier 0, and code kCarrierKinds is city 0
  // with carrier 0.
  for (std::size_t code = 0; code < places; ++code) {
    SegmentPlace place;
    place.carrier = static_cast<Carrier>(code % kCarrierKinds);
    place.city = static_cast<int>(code / kCarrierKinds) - 1;
    if (place.city >= 0) place.province = atlas.cities()[static_cast<std::size_t>(place.city)].province;
    std::string name = splitFileName(atlas, fields, place);
    // A new key takes the next index in names_; a repeated one keeps its first group and first
    // spelling.
    const auto [found, added] = groupOfKey.try_emplace(fileNameKey(name), static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(std::move(name));
    groupOfPlace.push_back(found->second);
  }
  unknown_ = groupOfPlace[0];
  const auto groupOf = [&](std::uint32_t segment) {
    return groupOfPlace[atlas.placeCodeAt(SegmentAtlas::kFirstSegment + static_cast<std::int32_t>(segment))];
  };
  // 65536 names still fit, as the highest index is 65535. Only one table is filled: an empty
  // narrow_ tells readers to use wide_.
  if (names_.size() <= std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1) {
    narrow_.resize(kSegments);
    for (std::uint32_t s = 0; s < kSegments; ++s) narrow_[s] = static_cast<std::uint16_t>(groupOf(s));
  } else {
    wide_.resize(kSegments);
    for (std::uint32_t s = 0; s < kSegments; ++s) wide_[s] = groupOf(s);
  }
}

}  // namespace tarvex
