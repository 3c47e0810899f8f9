#pragma once
// LineSplitter: cuts a list file's text into lines without copying them.
//
// Rules: a line ends at CR, at LF, or at CR LF together; LF CR is two ends.
// A NUL byte ends the text. A last line without an end is a line; an end at
// the very end makes no empty last line. Lines are not trimmed. A file's
// byte-order mark is taken off before splitting (see byteOrderMark).
//
// LineIndex keeps the line count and, for every 1 KiB block of the text, how
// many lines end before the block's end. One pass counts line ends 16 bytes
// at a time without looking at single lines, which is all a load pays; line
// i is found by a binary search over the blocks and a scan of one block, and
// LineCursor walks the lines in order from there. The filter run walks the
// text itself.
//
// Padding: normalize leaves kPadding zero bytes after the text, so the
// filter's widest load from any line start (kScanPadding, LineScan.h) stays
// inside the buffer and finds the text's end there; the buffer needs kSpare
// writable bytes after the text.
// Not thread-safe to build; safe to read from several threads once built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/CancelToken.h"
#include "engine/base/HugeBuffer.h"

namespace tarvex {

// The position of the first CR or LF at or after pos; the text must have one.
std::size_t findLineBreak(const char* text, std::size_t size, std::size_t pos);

// Where the line after a line break at `end` starts: past the LF of CR LF.
inline std::size_t nextLineStart(const char* text, std::size_t size, std::size_t end) {
  return (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ? end + 2 : end + 1;
}

// Walks the lines of normalized text in order, from a line's start.
class LineCursor {
 public:
  LineCursor(const char* text, std::size_t size, std::size_t start)
      : text_(text), size_(size), pos_(start) {}

  // The next line; there must be one.
  std::string_view next() {
    const std::size_t start = pos_;
    const std::size_t end = findLineBreak(text_, size_, start);
    pos_ = nextLineStart(text_, size_, end);
    return {text_ + start, end - start};
  }

 private:
  const char* text_;
  std::size_t size_;
  std::size_t pos_;
};

class LineIndex {
 public:
  static constexpr std::size_t kBlockBytes = 1024;

  std::int64_t count() const { return count_; }

  // Where line i (0 .. count()-1) starts in the text the index was made from.
  std::size_t lineStart(const char* text, std::int64_t i) const;
  // Line i of that text; i in 0 .. count()-1.
  std::string_view line(const char* text, std::int64_t i) const { return cursor(text, i).next(); }
  // A cursor whose next() is line i, for i in 0 .. count()-1.
  LineCursor cursor(const char* text, std::int64_t i) const {
    return LineCursor(text, size_, lineStart(text, i));
  }

 private:
  friend class LineSplitter;

  HugeArray<std::uint32_t> endsThrough_;  // line ends before the end of each block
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

  static constexpr std::size_t kPadding = 128;
  static constexpr std::size_t kSpare = kPadding + 1;

  // Makes `text` (of `size` bytes, with kSpare writable bytes after it) a
  // sequence of terminated lines: cuts it at the first NUL, adds an LF after
  // an unterminated last line and zeroes kPadding bytes after the result.
  // Returns the new size.
  static std::size_t normalize(char* text, std::size_t size);

  // Indexes the lines of normalized text. Throws EngineError "Too many
  // lines" (naming `path`) when there are more than maxLines. Counts on
  // `threads` threads; 0 chooses by the text's size and the cores.
  // A requested `cancel` gives up the count (EngineError kind Cancelled)
  // within a few MiB of text, so closing the window never waits for a big
  // file.
  static LineIndex split(const char* text, std::size_t size, std::int64_t maxLines,
                         const std::string& path, unsigned threads = 0,
                         CancelToken cancel = CancelToken::never());
};

}  // namespace tarvex
