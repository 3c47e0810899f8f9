#pragma once
// LineSplitter: cuts a list file's text into lines without copying them.
//
// Rules: a line ends at CR, at LF, or at CR LF together; LF CR is two ends.
// A NUL byte ends the text. A last line without an end is a line; an end at
// the very end makes no empty last line. Lines are not trimmed. Text may
// start past a byte-order mark (see byteOrderMark); the mark is no line.
//
// LineIndex keeps the line count and where every 64th line starts; a line is
// found by skipping forward from the nearest such checkpoint, and LineCursor
// walks the lines in order. Keeping one offset per 64 lines instead of one
// per line spares a big file most of its index memory, which is what a run of
// tens of millions of lines pays for in page faults.
// Not thread-safe to build; safe to read from several threads once built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/HugeBuffer.h"

namespace tarvex {

// The position of the first CR or LF at or after pos; the text must have one.
std::size_t findLineBreak(const char* text, std::size_t size, std::size_t pos);

// Walks the lines of normalized text in order, from a line's start.
class LineCursor {
 public:
  LineCursor(const char* text, std::size_t size, std::size_t start)
      : text_(text), size_(size), pos_(start) {}

  // The next line; there must be one.
  std::string_view next() {
    const std::size_t start = pos_;
    const std::size_t end = findLineBreak(text_, size_, start);
    pos_ = (text_[end] == '\r' && end + 1 < size_ && text_[end + 1] == '\n') ? end + 2 : end + 1;
    return {text_ + start, end - start};
  }

 private:
  const char* text_;
  std::size_t size_;
  std::size_t pos_;
};

class LineIndex {
 public:
  std::int64_t count() const { return count_; }

  // Line i of the text the index was made from; i in 0 .. count()-1.
  std::string_view line(const char* text, std::int64_t i) const {
    return cursor(text, i).next();
  }
  // A cursor whose next() is line i, for i in 0 .. count()-1.
  LineCursor cursor(const char* text, std::int64_t i) const;

 private:
  friend class LineSplitter;
  static constexpr unsigned kStrideBits = 6;

  HugeArray<std::uint64_t> checkpoints_;  // start of lines 0, 64, 128, ...
  std::int64_t count_ = 0;
  std::size_t size_ = 0;
};

class LineSplitter {
 public:
  // The byte-order mark a file's text starts with. Windows editors put one
  // before UTF-8 text (EF BB BF) and before all UTF-16 text (FF FE or FE FF);
  // marks anywhere else are ordinary bytes.
  enum class ByteOrderMark { None, Utf8, Utf16 };
  static ByteOrderMark byteOrderMark(const char* text, std::size_t size);
  static constexpr std::size_t kUtf8MarkSize = 3;

  // Makes `text` (of `size` bytes, with at least one writable byte after it)
  // a sequence of terminated lines: cuts it at the first NUL and adds an LF
  // after an unterminated last line. Returns the new size.
  static std::size_t normalize(char* text, std::size_t size);

  // Indexes the lines of normalized text that begins at `start` (the bytes
  // before it, a byte-order mark, belong to no line). Throws EngineError
  // "Too many lines" (naming `path`) when there are more than maxLines.
  static LineIndex split(const char* text, std::size_t size, std::int64_t maxLines,
                         const std::string& path, std::size_t start = 0);
};

}  // namespace tarvex
