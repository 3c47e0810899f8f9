#pragma once
// KeptLines: the numbers a run keeps (ResultList), in the order appended,
// duplicates kept. Held as one byte buffer already in list-file layout (each
// entry followed by CR LF), so saving is one write.
// No locking: one thread at a time (the run owns it while it runs).

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

class KeptLines {
 public:
  void append(std::string_view s) {
    bytes_.append(s);
    bytes_.append("\r\n", 2);
    ++count_;
  }
  void clear() {
    bytes_.clear();
    count_ = 0;
  }
  std::int32_t count() const { return count_; }
  // The file content a save writes.
  const std::string& bytes() const { return bytes_; }

  // Creates or replaces the file (EngineError on failure, see ListFile.h).
  void save(const std::string& path) const;

 private:
  std::string bytes_;
  std::int32_t count_ = 0;
};

}  // namespace tarvex
