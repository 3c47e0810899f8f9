#pragma once
// KeptLines: the numbers a run keeps (ResultList), in the order appended,
// duplicates kept. Held as one byte buffer already in list-file layout (each
// entry followed by CR LF), so saving is one write.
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
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\r';
    out[s.size() + 1] = '\n';
    size_ = needed;
    ++count_;
  }
  // Appends all of `more`'s entries, in their order.
  void append(const KeptLines& more) {
    if (more.size_ == 0) return;
    if (size_ + more.size_ > buffer_.capacity()) grow(size_ + more.size_);
    std::memcpy(buffer_.data() + size_, more.buffer_.data(), more.size_);
    size_ += more.size_;
    count_ += more.count_;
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

  // Creates or replaces the file (EngineError on failure, see ListFile.h).
  void save(const std::string& path, FileEnv& env = FileEnv::standard()) const;

 private:
  void grow(std::size_t needed);

  HugeBuffer buffer_;
  std::size_t size_ = 0;
  std::int32_t count_ = 0;
};

}  // namespace tarvex
