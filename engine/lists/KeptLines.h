#pragma once
// KeptLines: the numbers a run keeps (ResultList), in the order appended,
// duplicates kept. Held as one byte buffer already in list-file layout (each
// entry followed by CR LF), so saving is one write.
// A run that compares another text than it writes (a number read from its
// national form or from a column, NumberForm.h) gives each entry that text
// too, in a second buffer of the same layout: the counts and the split read
// it (forEachNumber). Either every entry has one or none has.
// No locking: one thread at a time (the run owns it while it runs).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/base/FileEnv.h"
#include "engine/base/HugeBuffer.h"

namespace tarvex {

class KeptLines {
 public:
  void append(std::string_view s) {
    const std::size_t needed = size_ + s.size() + 2;
    if (needed > buffer_.capacity()) grow(needed);
    char* out = buffer_.data() + size_;
    // An empty entry may be a view of nothing (a record without the
    // number's field): memcpy must not be given its null pointer.
    if (!s.empty()) std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\r';
    out[s.size() + 1] = '\n';
    size_ = needed;
    ++count_;
  }
  // An entry written as `s` and compared as `number`.
  void append(std::string_view s, std::string_view number) {
    append(s);
    numbers_.append(number);
    numbers_.append("\r\n", 2);
  }
  // Appends all of `more`'s entries, in their order.
  void append(const KeptLines& more) {
    if (more.size_ == 0) return;
    if (size_ + more.size_ > buffer_.capacity()) grow(size_ + more.size_);
    std::memcpy(buffer_.data() + size_, more.buffer_.data(), more.size_);
    size_ += more.size_;
    count_ += more.count_;
    numbers_.append(more.numbers_);
  }
  // Makes room for `bytes` bytes of content in all without growing again.
  void reserve(std::size_t bytes) { buffer_.reserve(bytes); }

  // The filter loop's way in, without a call per entry: it writes entries
  // at tail() with wide stores, which may reach kWideStore bytes past an
  // entry's start, never past roomEnd() + kWideStore; then hands the new
  // tail over with grew(). makeRoom() first makes at least `bytes` of such
  // room.
  static constexpr std::size_t kWideStore = 32;
  char* tail() { return buffer_.data() + size_; }
  char* roomEnd() {
    return buffer_.capacity() > kWideStore ? buffer_.data() + buffer_.capacity() - kWideStore : buffer_.data();
  }
  void makeRoom(std::size_t bytes) {
    if (size_ + bytes + kWideStore > buffer_.capacity()) grow(size_ + bytes + kWideStore);
  }
  void grew(char* newTail, std::int32_t entries) {
    size_ = static_cast<std::size_t>(newTail - buffer_.data());
    count_ += entries;
  }
  void clear() {
    size_ = 0;
    count_ = 0;
    numbers_.clear();
  }
  std::int32_t count() const { return count_; }
  // The file content a save writes.
  std::string_view bytes() const { return {buffer_.data(), size_}; }
  // Calls f(entry) for each entry, in order.
  template <class F>
  void forEachEntry(F&& f) const {
    const std::string_view all = bytes();
    // Entries hold no CR (it ends a line when loading), so every CR starts
    // an entry's CR LF.
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\r', start);
      f(all.substr(start, end - start));
      start = end + 2;
    }
  }
  // Whether the entries carry the numbers they were compared by.
  bool hasNumbers() const { return !numbers_.empty(); }
  // Calls f(number) for each entry, in order: the number it was compared
  // by, which is the entry itself unless the run gave another.
  template <class F>
  void forEachNumber(F&& f) const {
    if (numbers_.empty()) {
      forEachEntry(f);
      return;
    }
    eachOf(numbers_, f);
  }
  // Calls f(entry, number) for each entry, in order.
  template <class F>
  void forEachEntryAndNumber(F&& f) const {
    if (numbers_.empty()) {
      forEachEntry([&](std::string_view entry) { f(entry, entry); });
      return;
    }
    const std::string_view all = bytes();
    std::size_t start = 0;
    eachOf(numbers_, [&](std::string_view number) {
      const std::size_t end = all.find('\r', start);
      f(all.substr(start, end - start), number);
      start = end + 2;
    });
  }

  // Creates or replaces the file (EngineError on failure, see ListFile.h).
  void save(const std::string& path, FileEnv& env = FileEnv::standard()) const;

 private:
  void grow(std::size_t needed);
  template <class F>
  static void eachOf(std::string_view all, F&& f) {
    for (std::size_t start = 0; start < all.size();) {
      const std::size_t end = all.find('\r', start);
      f(all.substr(start, end - start));
      start = end + 2;
    }
  }

  HugeBuffer buffer_;
  std::size_t size_ = 0;
  std::int32_t count_ = 0;
  std::string numbers_;  // empty, or each entry's number with CR LF
};

}  // namespace tarvex
