#pragma once
// LineSplitter: cuts a list file's text into lines without copying them.
//
// Rules: a line ends at CR, at LF, or at CR LF together; LF CR is two ends.
// A NUL byte ends the text. A last line without an end is a line; an end at
// the very end makes no empty last line. Lines are not trimmed.
//
// LineIndex records where each line starts (32-bit offsets while the text is
// below 4 GiB, 64-bit beyond) plus one final start at the text's end. Since a
// line's content holds no CR or LF, its end follows from the next start.
// Not thread-safe to build; safe to read from several threads once built.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/HugeBuffer.h"

namespace tarvex {

class LineIndex {
 public:
  std::int64_t count() const;
  // Line i of text; i must be in 0 .. count()-1.
  std::string_view line(const char* text, std::int64_t i) const {
    const std::size_t start = wide_ ? wideStarts_[i] : narrowStarts_[i];
    std::size_t end = wide_ ? wideStarts_[i + 1] : narrowStarts_[i + 1];
    // Step back over the terminator: LF, CR, or a CR LF pair inside the span.
    --end;
    if (text[end] == '\n' && end > start && text[end - 1] == '\r') --end;
    return {text + start, end - start};
  }

 private:
  friend class LineSplitter;
  bool wide_ = false;
  HugeArray<std::uint32_t> narrowStarts_;
  HugeArray<std::uint64_t> wideStarts_;
};

class LineSplitter {
 public:
  // Makes `text` (of `size` bytes, with at least one writable byte after it)
  // a sequence of terminated lines: cuts it at the first NUL and adds an LF
  // after an unterminated last line. Returns the new size.
  static std::size_t normalize(char* text, std::size_t size);

  // Indexes the lines of normalized text. Throws EngineError "Too many
  // lines" (naming `path`) when there are more than maxLines.
  static LineIndex split(const char* text, std::size_t size, std::int64_t maxLines,
                         const std::string& path);
};

}  // namespace tarvex
