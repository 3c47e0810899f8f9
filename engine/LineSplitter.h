#pragma once
// LineSplitter: cuts a list file's text into lines without copying them.
//
// Rules: a line ends at CR, at LF, or at CR LF together; LF CR is two ends.
// A NUL byte ends the text. A last line without an end is a line; an end at
// the very end makes no empty last line. Lines are not trimmed.
//
// LineIndex records where each line starts, plus one final start at the
// text's end; since a line's content holds no CR or LF, its end follows from
// the next start. Starts are kept in blocks of 1024: a block whose starts lie
// within 64 KiB of its first keeps 16-bit deltas (two bytes a line, which is
// what keeps a big file's index small), any other block keeps full offsets.
// Not thread-safe to build; safe to read from several threads once built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/HugeBuffer.h"

namespace tarvex {

class LineIndex {
 public:
  std::int64_t count() const { return starts_ == 0 ? 0 : static_cast<std::int64_t>(starts_) - 1; }

  // Line i of text; i must be in 0 .. count()-1.
  std::string_view line(const char* text, std::int64_t i) const {
    const std::size_t start = startOf(static_cast<std::size_t>(i));
    std::size_t end = startOf(static_cast<std::size_t>(i) + 1);
    // Step back over the terminator: LF, CR, or a CR LF pair inside the span.
    --end;
    if (text[end] == '\n' && end > start && text[end - 1] == '\r') --end;
    return {text + start, end - start};
  }

  // Adds the start of the next line (or, last, the end of the text).
  void push(std::uint64_t start) {
    pending_[pendingCount_++] = start;
    if (pendingCount_ == kBlock) flush();
  }
  // Call once after the last push.
  void finish() {
    if (pendingCount_ > 0) flush();
  }
  void reserve(std::size_t starts);

 private:
  static constexpr unsigned kBlockBits = 10;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;
  static constexpr std::uint64_t kWideBlock = std::uint64_t{1} << 63;

  std::size_t startOf(std::size_t i) const {
    const std::uint64_t block = blocks_[i >> kBlockBits];
    if ((block & kWideBlock) == 0) return block + deltas_[i];
    return wide_[(block & ~kWideBlock) + (i & (kBlock - 1))];
  }
  void flush();

  // Per block: the first start, or for a wide block kWideBlock | its place in wide_.
  HugeArray<std::uint64_t> blocks_;
  HugeArray<std::uint16_t> deltas_;  // one per start, from the block's first
  HugeArray<std::uint64_t> wide_;
  std::size_t starts_ = 0;
  std::uint64_t pending_[kBlock];
  std::size_t pendingCount_ = 0;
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
