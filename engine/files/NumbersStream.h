#pragma once
// NumbersStream: a numbers file held open to be filtered as a stream, for
// files too big to load (LineList holds the whole text instead). It applies
// the load's rules to the open file: UTF-16 text is refused at open, a UTF-8
// byte-order mark is no part of the first line, and the lines are those
// LineSplitter finds (CR, LF, CR LF; LF CR is two ends; a NUL ends the text;
// a last line without an end is a line).
//
// The file stays held (ListFileReader) until close() or the next open(), so
// a later run can stream it again without opening it anew. Another program
// that ignores the lock may still shorten or grow it meanwhile: a count or
// a run then ends where the file ends when it gets there.
//
// Threads: open, close and countLines on one thread at a time; a run may
// read the file from several threads (readAt is safe for that).

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/lists/LineList.h"
#include "engine/files/ListFileReader.h"
#include "engine/base/ReadProgress.h"

namespace tarvex {

class NumbersStream {
 public:
  // Opens and holds the file. Errors as LineList::load's before the first
  // byte ("Cannot open file %s", cause Utf16Text for UTF-16 text); on error
  // the stream is closed. maxLines: as LineList::load's.
  void open(const std::string& path, std::int64_t maxLines = LineList::kMaxLines,
            CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard());
  void close() { file_.close(); }
  bool isOpen() const { return file_.isOpen(); }
  const std::string& path() const { return file_.path(); }

  // Counts the lines as a load would, reading the file once through a
  // small buffer; `progress` (when given) is begun with the file's size and
  // follows the bytes read and the lines found. Throws "Too many lines"
  // past maxLines, "Cannot open file %s" for a failed read, kind Cancelled
  // when `cancel` is requested.
  std::int64_t countLines(CancelToken cancel = CancelToken::never(), ReadProgress* progress = nullptr) const;

  const ListFileReader& file() const { return file_; }
  // Where the first line starts: past a UTF-8 byte-order mark.
  std::uint64_t textBegin() const { return textBegin_; }
  std::int64_t maxLines() const { return maxLines_; }

 private:
  ListFileReader file_;
  std::uint64_t textBegin_ = 0;
  std::int64_t maxLines_ = LineList::kMaxLines;
};

}  // namespace tarvex
