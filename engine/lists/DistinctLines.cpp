/*
 * Keeps a hash set of byte strings whose table holds offsets into one growing buffer, so the
 * buffer may move without the table changing. keepNew makes room in the table first, then seen
 * finds either the equal entry or the free slot where the new one goes. The table keeps no hashes
 * or lengths, so growTable works both out again from the stored bytes.
 */
#include "engine/lists/DistinctLines.h"

#include <algorithm>
#include <cstring>

#include "engine/base/HashBytes.h"

namespace tarvex {

bool DistinctLines::seen(const char* entry, std::size_t length, std::uint64_t hash, std::size_t& slot) const {
  const char* const text = bytes_.data();
  for (slot = slotOfHash(hash, slots_.size());; slot = slot + 1 == slots_.size() ? 0 : slot + 1) {
    if (slots_[slot] == 0) return false;
    const char* other = text + (slots_[slot] - 1);
    // The CR check turns away a longer stored entry: 1234 matches 123 for three bytes, but a 4
    // follows.
    if (std::memcmp(other, entry, length) == 0 && other[length] == '\r') return true;
  }
}

void DistinctLines::growTable() {
  std::vector<std::uint64_t> old = std::move(slots_);
  // 65536 slots take 32768 entries; the next one doubles the table.
  slots_.assign(old.empty() ? std::size_t{1} << 16 : 2 * old.size(), 0);
  const char* const text = bytes_.data();
  for (const std::uint64_t offset : old) {
    if (offset == 0) continue;
    const char* entry = text + (offset - 1);
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(std::memchr(entry, '\r', size_ - (offset - 1))) - entry);
    std::size_t slot = slotOfHash(hashBytes(entry, length), slots_.size());
    while (slots_[slot] != 0) slot = slot + 1 == slots_.size() ? 0 : slot + 1;
    slots_[slot] = offset;
  }
}

void DistinctLines::keepNew(const KeptLines& in, KeptLines& out) {
  const bool numbers = in.hasNumbers();
  in.forEachEntryAndNumber([&](std::string_view entry, std::string_view number) {
    // At most half full, so a miss ends soon.
    if (2 * (count_ + 1) > slots_.size()) growTable();
    const std::uint64_t hash = hashBytes(entry.data(), entry.size());
    std::size_t slot = 0;
    if (seen(entry.data(), entry.size(), hash, slot)) return;
    const std::size_t needed = size_ + entry.size() + 2;
    if (needed > bytes_.capacity()) bytes_.reserve(std::max(needed, 2 * bytes_.capacity()));
    // Taken after the reserve, which may move the buffer.
    char* at = bytes_.data() + size_;
    std::memcpy(at, entry.data(), entry.size());
    at[entry.size()] = '\r';
    at[entry.size() + 1] = '\n';
    slots_[slot] = size_ + 1;
    size_ = needed;
    ++count_;
    if (numbers) {
      out.append(entry, number);
    } else {
      out.append(entry);
    }
  });
}

}  // namespace tarvex
