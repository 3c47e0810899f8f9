#pragma once
// LineList: a plain list of lines loaded from a list file (NumberList).
// Keeps the file's order and duplicates. The whole file stays in one owned
// buffer; an entry is a view into it, valid until the next load or clear.
// Entry i is found through a block index, so walking the list in order goes
// through a cursor, or through the text itself (the filter run's way: the
// text is normalized and padded as LineSplitter describes).
// No locking: one thread at a time (the run owns it while it runs).

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/text/LineSplitter.h"
#include "engine/base/PaddedText.h"
#include "engine/base/ReadProgress.h"

namespace tarvex {

class LineList {
 public:
  static constexpr std::int64_t kMaxLines = std::numeric_limits<std::int32_t>::max();

  // Replaces the content with the file's lines; a UTF-8 byte-order mark at
  // the very start is no part of the first line. An error before the file's
  // bytes are read (EngineError "Cannot open file %s": missing, held, not a
  // regular file, or cause Utf16Text for UTF-16 text with its mark; "Out of
  // memory": bigger than memory could ever hold) keeps the list as it was.
  // Once the file is open and fits, the old content is released before the
  // new is read, so the two never need memory at once: an error after that
  // (too many lines, "Out of memory", a read error) leaves the list empty.
  // maxLines is there so the count guard can be tested without a huge file.
  // A requested `cancel` gives up the load (EngineError kind Cancelled).
  // `env` is told of the moments FileEnv.h names.
  // `progress`, when given, follows the file's read (ListFile.h).
  void load(const std::string& path, std::int64_t maxLines = kMaxLines,
            CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard(),
            ReadProgress* progress = nullptr);

  // The load refuses more lines than an int32 holds, so this cannot narrow.
  std::int32_t count() const { return static_cast<std::int32_t>(lines_.count()); }
  // Throws EngineError "List index out of bounds (%d)" outside 0 .. count-1.
  std::string_view entry(std::int32_t i) const;
  // Walks the lines in order from line i (0 .. count-1): the cheap way
  // through the whole list.
  LineCursor cursor(std::int32_t i) const { return lines_.cursor(text_.data(), i); }

  // The normalized text with its padding, and where line i (0 .. count)
  // starts in it; line count() "starts" at the end of the text.
  const char* text() const { return text_.data(); }
  std::size_t textSize() const { return text_.size(); }
  std::size_t lineStart(std::int32_t i) const {
    return i == count() ? text_.size() : lines_.lineStart(text_.data(), i);
  }

  void clear();

 private:
  PaddedText text_;
  LineIndex lines_;
};

// Reads and splits a list file: the pieces both lists load from, with the
// byte-order mark rules of LineList::load. maxLines is capped at kMaxLines.
// `beforeReading` is called as readWholeFile says.
// A lack of memory anywhere is EngineError "Out of memory".
struct SplitFile {
  PaddedText text;  // normalized
  LineIndex lines;
};
SplitFile readListFile(const std::string& path, std::int64_t maxLines,
                       CancelToken cancel = CancelToken::never(),
                       const std::function<void()>& beforeReading = {},
                       FileEnv& env = FileEnv::standard(), ReadProgress* progress = nullptr);

}  // namespace tarvex
