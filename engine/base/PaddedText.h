#pragma once
// PaddedText: a file's text in one owned buffer with writable room after it,
// as simdjson's padded_string: size() bytes of text, then at least the
// padding the text was made with. The engine's scanners read whole 16- and
// 64-byte blocks, so a normalized list text keeps LineSplitter::kPadding
// zero bytes there (LineSplitter::normalize) and a load from any line start
// stays inside the buffer. Bytes never written read as zero (HugeBuffer).
// Move-only; one thread at a time.

#include <cstddef>
#include <string_view>

#include "engine/base/HugeBuffer.h"

namespace tarvex {

class PaddedText {
 public:
  // Room for `capacity` bytes of text and `padding` after them, keeping the
  // text. Throws std::bad_alloc when the system refuses.
  void reserve(std::size_t capacity, std::size_t padding) { buffer_.reserve(capacity + padding); }
  // Bytes the buffer holds beyond the text.
  std::size_t room() const { return buffer_.capacity() - size_; }

  char* data() { return buffer_.data(); }
  const char* data() const { return buffer_.data(); }
  std::size_t size() const { return size_; }
  // The text is now `size` bytes long; at most the capacity reserved.
  void resize(std::size_t size) { size_ = size; }
  std::string_view view() const { return {buffer_.data(), size_}; }

 private:
  HugeBuffer buffer_;
  std::size_t size_ = 0;
};

}  // namespace tarvex
