#pragma once
// SplitGroups: which file of a split each number goes to, as a group index.
// Places (city and carrier) whose file names are one file (SplitNames.h)
// share a group. A number's place is that of its first seven characters in
// the atlas; a number whose first seven characters are no segment goes to
// the group of the unknown place and carrier.
//
// Made once per split, before any number is read: a table of every segment
// (700,000 of them) holds its group, so a number's group is one load.
// Read-only once made: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/split/SplitNames.h"
#include "engine/text/Digits.h"

namespace tarvex {

class SplitGroups {
 public:
  SplitGroups(const SegmentAtlas& atlas, SplitFields fields);

  std::size_t count() const { return names_.size(); }
  // The file name (no folder) of a group.
  const std::string& name(std::uint32_t group) const { return names_[group]; }

  std::uint32_t of(std::string_view number) const {
    if (number.size() < SegmentAtlas::kSegmentLength) return unknown_;
    const std::optional<std::uint32_t> key = digitKey(number.substr(0, SegmentAtlas::kSegmentLength));
    return key ? ofKey(*key) : unknown_;
  }
  // The group of a number whose first seven characters are digits of value `key`.
  std::uint32_t ofKey(std::uint32_t key) const {
    return narrow_.empty() ? ofKeyIn(wide_.data(), key) : ofKeyIn(narrow_.data(), key);
  }
  // The same from the table itself, for a loop over many numbers: narrow()
  // when it is there, else wide().
  template <class Index>
  std::uint32_t ofKeyIn(const Index* table, std::uint32_t key) const {
    const std::uint32_t segment = key - static_cast<std::uint32_t>(SegmentAtlas::kFirstSegment);
    return segment < kSegments ? table[segment] : unknown_;
  }
  const std::uint16_t* narrow() const { return narrow_.empty() ? nullptr : narrow_.data(); }
  const std::uint32_t* wide() const { return wide_.data(); }
  // The group of numbers that are no segment.
  std::uint32_t unknown() const { return unknown_; }

 private:
  static constexpr std::uint32_t kSegments =
      static_cast<std::uint32_t>(SegmentAtlas::kLastSegment - SegmentAtlas::kFirstSegment + 1);
  std::vector<std::string> names_;
  // Each segment's group: two bytes where the groups fit (as they do for
  // any atlas short of tens of thousands of cities), else four.
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint32_t> wide_;
  std::uint32_t unknown_ = 0;
};

}  // namespace tarvex
