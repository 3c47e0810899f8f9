#include "engine/SegmentSet.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "engine/EngineError.h"

namespace tarvex {

SegmentSet::SegmentSet(TextOrder order) : order_(std::move(order)) {}

namespace {

bool allDigits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Sorts and de-duplicates lines of ASCII digits by their bytes, which is
// only right where the order tells digit strings apart by their bytes (equal
// then means equal bytes). The byte order is then checked against the order,
// one comparison per entry instead of one per step of a sort: true when they
// agree, false when the lines still need sorting by the order.
bool sortDigitsByBytes(std::vector<std::string_view>& lines, const TextOrder& order) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!order.less(lines[i - 1], lines[i])) return false;
  }
  return true;
}

}  // namespace

void SegmentSet::load(const std::string& path, std::int64_t maxLines,
                      const std::atomic<bool>* cancel) {
  try {
    // The old entries go before the new file is read (see LineList::load).
    const SplitFile file =
        readListFile(path, maxLines, cancel, [this] { std::vector<std::string>().swap(entries_); });
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(file.lines.count()));
    bool digits = order_.digitsCompareByBytes();
    if (file.lines.count() > 0) {
      LineCursor cursor = file.lines.cursor(file.text.data(), 0);
      for (std::int64_t i = 0; i < file.lines.count(); ++i) {
        lines.push_back(cursor.next());
        digits = digits && allDigits(lines.back());
      }
    }
    const auto less = [this](std::string_view a, std::string_view b) { return order_.less(a, b); };
    if (digits) {
      // Equal entries have equal bytes here, so it does not matter which stays.
      if (!sortDigitsByBytes(lines, order_)) std::sort(lines.begin(), lines.end(), less);
    } else {
      // Same result as inserting one by one, without the quadratic shifting:
      // a stable sort keeps the first of equal entries first, and unique
      // keeps it.
      std::stable_sort(lines.begin(), lines.end(), less);
      lines.erase(std::unique(lines.begin(), lines.end(),
                              [this](std::string_view a, std::string_view b) { return order_.compare(a, b) == 0; }),
                  lines.end());
    }
    std::vector<std::string> loaded(lines.begin(), lines.end());
    entries_ = std::move(loaded);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
}

void SegmentSet::addLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) insert(line);
}

bool SegmentSet::insert(std::string_view s) {
  const auto place = std::lower_bound(
      entries_.begin(), entries_.end(), s,
      [this](const std::string& entry, std::string_view key) { return order_.less(entry, key); });
  if (place != entries_.end() && order_.compare(*place, s) == 0) return false;
  try {
    entries_.emplace(place, s);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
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
