#pragma once
// SegmentSet: the sorted set of number segments (SegmentList). Entries stay
// ascending in the TextOrder at all times and no two are equal in it; an
// entry equal to one present is not added. Lookups are binary searches.
// No locking: one thread at a time (the run owns it while it runs).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/lists/LineList.h"
#include "engine/text/TextOrder.h"

namespace tarvex {

class SegmentSet {
 public:
  explicit SegmentSet(TextOrder order = TextOrder::userDefault());

  // Replaces the content with the file's lines, each inserted in file
  // order; byte-order marks as in LineList::load. Errors keep or empty the
  // set as LineList::load says.
  // A requested `cancel` gives up the load (EngineError kind Cancelled).
  // Where every line is ASCII digits and the order tells digit strings
  // apart by their bytes and sorts them so, sorts by bytes instead of
  // comparing with the locale: a 10-million-line file loads in seconds.
  // `progress`, when given, follows the file's read (ListFile.h).
  void load(const std::string& path, std::int64_t maxLines = LineList::kMaxLines,
            CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard(),
            ReadProgress* progress = nullptr);
  // The same as inserting each line in the given order, in one sort and one
  // merge: half a million lines (a whole carrier's segments) take a moment,
  // not the hours of shifting the entries once per line. Digit lines go by
  // their bytes under the load's condition, everything else by the order.
  // Throws EngineError "Out of memory" (and adds nothing) when it cannot.
  void addLines(const std::vector<std::string>& lines);
  // Adds s at its sorted place unless an equal entry exists; true if added.
  // Throws EngineError "Out of memory" (and adds nothing) when it cannot.
  bool insert(std::string_view s);
  // Index of the entry equal to s, or -1.
  std::int32_t indexOf(std::string_view s) const;
  bool contains(std::string_view s) const { return indexOf(s) >= 0; }
  // The length every number is cut to in a run: that of the first entry.
  // Throws "List index out of bounds (0)", cause NoSegments, for an empty set.
  std::size_t prefixLength() const {
    if (entries_.empty()) throw EngineError::indexOutOfBounds(0).because(EngineError::Cause::NoSegments);
    return entries_.front().size();
  }

  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
  // Throws EngineError "List index out of bounds (%d)" outside 0 .. count-1.
  std::string_view entry(std::int32_t i) const;
  const std::vector<std::string>& entries() const { return entries_; }
  const TextOrder& order() const { return order_; }

  void clear() { entries_.clear(); }

 private:
  // The first entry not less than s.
  std::vector<std::string>::const_iterator lowerBound(std::string_view s) const;

  TextOrder order_;
  std::vector<std::string> entries_;
};

}  // namespace tarvex
