#include "engine/LineList.h"

#include <algorithm>
#include <new>

#include "engine/EngineError.h"
#include "engine/ListFile.h"

namespace tarvex {

SplitFile readListFile(const std::string& path, std::int64_t maxLines,
                       const std::atomic<bool>* cancel,
                       const std::function<void()>& beforeReading) {
  try {
    FileBytes bytes = readWholeFile(path, 1, cancel, beforeReading);
    char* text = bytes.data.data();
    // Lines are bytes, but a mark from a Windows editor is not: a UTF-8 mark
    // would glue itself to the first entry, and UTF-16 text would split into
    // entries no filter can match.
    std::size_t start = 0;
    switch (LineSplitter::byteOrderMark(text, bytes.size)) {
      case LineSplitter::ByteOrderMark::Utf16:
        throw EngineError::cannotOpen(path).because(EngineError::Cause::Utf16Text);
      case LineSplitter::ByteOrderMark::Utf8: start = LineSplitter::kUtf8MarkSize; break;
      case LineSplitter::ByteOrderMark::None: break;
    }
    const std::size_t size = start + LineSplitter::normalize(text + start, bytes.size - start);
    SplitFile file;
    file.lines = LineSplitter::split(text, size, std::min(maxLines, LineList::kMaxLines), path, start);
    file.text = std::move(bytes.data);
    return file;
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
}

void LineList::load(const std::string& path, std::int64_t maxLines,
                    const std::atomic<bool>* cancel) {
  SplitFile file = readListFile(path, maxLines, cancel, [this] { clear(); });
  text_ = std::move(file.text);
  lines_ = std::move(file.lines);
}

std::string_view LineList::entry(std::int32_t i) const {
  if (i < 0 || i >= count()) throw EngineError::indexOutOfBounds(i);
  return lines_.line(text_.data(), i);
}

void LineList::clear() {
  text_ = HugeBuffer();
  lines_ = LineIndex();
}

}  // namespace tarvex
