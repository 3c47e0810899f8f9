#include "engine/LineList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/EngineError.h"
#include "engine/ListFile.h"

namespace tarvex {

SplitFile readListFile(const std::string& path, std::int64_t maxLines,
                       const std::atomic<bool>* cancel,
                       const std::function<void()>& beforeReading) {
  // Lines are bytes, but a mark from a Windows editor is not: a UTF-8 mark
  // would glue itself to the first entry, and UTF-16 text would split into
  // entries no filter can match. UTF-16 text is refused from its first
  // bytes, before the caller lets go of its old list.
  const auto utf16Refused = [&path] {
    return EngineError::cannotOpen(path).because(EngineError::Cause::Utf16Text);
  };
  const auto refuseUtf16ThenRelease = [&](std::string_view head) {
    if (LineSplitter::byteOrderMark(head.data(), head.size()) == LineSplitter::ByteOrderMark::Utf16) {
      throw utf16Refused();
    }
    if (beforeReading) beforeReading();
  };
  try {
    FileBytes bytes = readWholeFile(path, LineSplitter::kSpare, cancel, refuseUtf16ThenRelease);
    char* text = bytes.data.data();
    // Moving the text down over a UTF-8 mark costs one copy in a rare case
    // and keeps every line at its plain offset.
    switch (LineSplitter::byteOrderMark(text, bytes.size)) {
      case LineSplitter::ByteOrderMark::Utf16:
        // Rewritten as UTF-16 after its first bytes were looked at.
        throw utf16Refused();
      case LineSplitter::ByteOrderMark::Utf8:
        bytes.size -= LineSplitter::kUtf8MarkSize;
        std::memmove(text, text + LineSplitter::kUtf8MarkSize, bytes.size);
        break;
      case LineSplitter::ByteOrderMark::None: break;
    }
    SplitFile file;
    file.size = LineSplitter::normalize(text, bytes.size);
    file.lines = LineSplitter::split(text, file.size, std::min(maxLines, LineList::kMaxLines), path,
                                     0, cancel);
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
  textSize_ = file.size;
  lines_ = std::move(file.lines);
}

std::string_view LineList::entry(std::int32_t i) const {
  if (i < 0 || i >= count()) throw EngineError::indexOutOfBounds(i);
  return lines_.line(text_.data(), i);
}

void LineList::clear() {
  text_ = HugeBuffer();
  textSize_ = 0;
  lines_ = LineIndex();
}

}  // namespace tarvex
