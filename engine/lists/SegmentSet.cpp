#include "engine/lists/SegmentSet.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <string_view>

#include "engine/text/Digits.h"
#include "engine/base/EngineError.h"

namespace tarvex {

SegmentSet::SegmentSet(TextOrder order) : order_(std::move(order)) {}

namespace {

// True when the order also sorts digit strings as their bytes do. The order
// already tells digits apart (TextOrder::digitsCompareByBytes); a collation
// that compares character by character then orders digit strings by bytes
// as soon as it orders the digits so, puts nothing before the empty string
// and a string before its extensions. These probes are the cases where
// another rule (numeric collation: "2" before "10") would show.
bool digitsSortAsBytes(const TextOrder& order) {
  if (!order.digitsCompareByBytes()) return false;
  static const char* const ascending[] = {"", "0", "00", "01", "019", "1", "10", "19", "2", "20",
                                          "3", "4", "5", "6", "7", "8", "9", "90", "99"};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    if (!order.less(ascending[i - 1], ascending[i])) return false;
  }
  return true;
}

// Up to 16 digits packed four bits each, the first digit highest, 0 marking
// the end: comparing keys compares the strings as bytes, and a shorter
// string sorts before its extensions. Sorting keys instead of views into the
// text keeps a sort of ten million lines in the cache.
constexpr std::size_t kMaxPackedDigits = 16;

std::uint64_t packDigits(std::string_view s) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    key |= std::uint64_t(s[i] - '0' + 1) << (60 - 4 * i);
  }
  return key;
}

std::string unpackDigits(std::uint64_t key) {
  std::string s;
  for (int shift = 60; shift >= 0 && ((key >> shift) & 15) != 0; shift -= 4) {
    s += static_cast<char>('0' + ((key >> shift) & 15) - 1);
  }
  return s;
}

// The entries with the lines added, as inserting the lines one by one
// leaves them: of equal lines the first stays (the stable sort puts it
// first and unique keeps it), and a line equal to an entry is dropped.
// `compare` gives <0, 0 or >0 and must agree with the entries' order.
template <class Compare>
std::vector<std::string> mergedWith(const std::vector<std::string>& entries,
                                    const std::vector<std::string>& lines, Compare compare) {
  std::vector<std::string_view> added(lines.begin(), lines.end());
  std::stable_sort(added.begin(), added.end(),
                   [&compare](std::string_view a, std::string_view b) { return compare(a, b) < 0; });
  added.erase(std::unique(added.begin(), added.end(),
                          [&compare](std::string_view a, std::string_view b) { return compare(a, b) == 0; }),
              added.end());
  std::vector<std::string> merged;
  merged.reserve(entries.size() + added.size());
  auto entry = entries.begin();
  for (const std::string_view line : added) {
    int c = 1;
    while (entry != entries.end() && (c = compare(*entry, line)) < 0) merged.push_back(*entry++);
    if (entry == entries.end() || c != 0) merged.emplace_back(line);
  }
  merged.insert(merged.end(), entry, entries.end());
  return merged;
}

bool allLinesDigits(const std::vector<std::string>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const std::string& s) { return allDigits(s); });
}

}  // namespace

void SegmentSet::load(const std::string& path, std::int64_t maxLines, CancelToken cancel, FileEnv& env,
                      ReadProgress* progress) {
  try {
    // The old entries go before the new file is read (see LineList::load).
    const SplitFile file =
        readListFile(path, maxLines, cancel, [this] { std::vector<std::string>().swap(entries_); }, env, progress);
    const std::size_t count = static_cast<std::size_t>(file.lines.count());
    const auto eachLine = [&file](auto&& f) {
      if (file.lines.count() == 0) return;
      LineCursor cursor = file.lines.cursor(file.text.data(), 0);
      for (std::int64_t i = 0; i < file.lines.count(); ++i) f(cursor.next());
    };
    bool digits = digitsSortAsBytes(order_);
    bool packable = true;
    if (digits) {
      eachLine([&](std::string_view line) {
        digits = digits && allDigits(line);
        packable = packable && line.size() <= kMaxPackedDigits;
      });
    }
    // Equal entries have equal bytes in the digit cases, so which of them
    // stays does not matter there.
    if (digits && packable) {
      std::vector<std::uint64_t> keys;
      keys.reserve(count);
      eachLine([&](std::string_view line) { keys.push_back(packDigits(line)); });
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      std::vector<std::string> loaded;
      loaded.reserve(keys.size());
      for (const std::uint64_t key : keys) loaded.push_back(unpackDigits(key));
      entries_ = std::move(loaded);
      return;
    }
    std::vector<std::string_view> lines;
    lines.reserve(count);
    eachLine([&](std::string_view line) { lines.push_back(line); });
    if (digits) {
      std::sort(lines.begin(), lines.end());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    } else {
      // Same result as inserting one by one, without the quadratic shifting:
      // a stable sort keeps the first of equal entries first, and unique
      // keeps it.
      std::stable_sort(lines.begin(), lines.end(),
                       [this](std::string_view a, std::string_view b) { return order_.less(a, b); });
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
  if (lines.empty()) return;
  try {
    // Equal entries have equal bytes in the digit case, as in the load.
    std::vector<std::string> merged =
        digitsSortAsBytes(order_) && allLinesDigits(lines) && allLinesDigits(entries_)
            ? mergedWith(entries_, lines, [](std::string_view a, std::string_view b) { return a.compare(b); })
            : mergedWith(entries_, lines,
                         [this](std::string_view a, std::string_view b) { return order_.compare(a, b); });
    entries_ = std::move(merged);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
}

std::vector<std::string>::const_iterator SegmentSet::lowerBound(std::string_view s) const {
  return std::lower_bound(entries_.begin(), entries_.end(), s,
                          [this](const std::string& entry, std::string_view key) { return order_.less(entry, key); });
}

bool SegmentSet::insert(std::string_view s) {
  const auto place = lowerBound(s);
  if (place != entries_.end() && order_.compare(*place, s) == 0) return false;
  try {
    entries_.emplace(place, s);
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
  return true;
}

std::int32_t SegmentSet::indexOf(std::string_view s) const {
  const auto place = lowerBound(s);
  if (place == entries_.end() || order_.compare(*place, s) != 0) return -1;
  return static_cast<std::int32_t>(place - entries_.begin());
}

std::string_view SegmentSet::entry(std::int32_t i) const {
  if (i < 0 || i >= count()) throw EngineError::indexOutOfBounds(i);
  return entries_[static_cast<std::size_t>(i)];
}

}  // namespace tarvex
