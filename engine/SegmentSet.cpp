#include "engine/SegmentSet.h"

#include <algorithm>

#include "engine/EngineError.h"

namespace tarvex {

SegmentSet::SegmentSet(TextOrder order) : order_(std::move(order)) {}

void SegmentSet::load(const std::string& path, std::int64_t maxLines,
                      const std::atomic<bool>* cancel) {
  const SplitFile file = readListFile(path, maxLines, cancel);
  std::vector<std::string> loaded;
  loaded.reserve(static_cast<std::size_t>(file.lines.count()));
  for (std::int64_t i = 0; i < file.lines.count(); ++i) {
    loaded.emplace_back(file.lines.line(file.text.data(), i));
  }
  // Same result as inserting one by one, without the quadratic shifting: a
  // stable sort keeps the first of equal entries first, and unique keeps it.
  std::stable_sort(loaded.begin(), loaded.end(),
                   [this](const std::string& a, const std::string& b) { return order_.less(a, b); });
  loaded.erase(std::unique(loaded.begin(), loaded.end(),
                           [this](const std::string& a, const std::string& b) {
                             return order_.compare(a, b) == 0;
                           }),
               loaded.end());
  entries_ = std::move(loaded);
}

void SegmentSet::addLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) insert(line);
}

bool SegmentSet::insert(std::string_view s) {
  const auto place = std::lower_bound(
      entries_.begin(), entries_.end(), s,
      [this](const std::string& entry, std::string_view key) { return order_.less(entry, key); });
  if (place != entries_.end() && order_.compare(*place, s) == 0) return false;
  entries_.emplace(place, s);
  return true;
}

std::int32_t SegmentSet::indexOf(std::string_view s) const {
  std::size_t low = 0;
  std::size_t high = entries_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int c = order_.compare(entries_[mid], s);
    if (c == 0) return static_cast<std::int32_t>(mid);
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  return -1;
}

std::string_view SegmentSet::entry(std::int32_t i) const {
  if (i < 0 || i >= count()) throw EngineError::indexOutOfBounds(i);
  return entries_[static_cast<std::size_t>(i)];
}

}  // namespace tarvex
