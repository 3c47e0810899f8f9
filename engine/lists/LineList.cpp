#include "engine/lists/LineList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/base/EngineError.h"
#include "engine/files/ListFile.h"

namespace tarvex {

SplitFile readListFile(const std::string& path, std::int64_t maxLines, CancelToken cancel,
                       const std::function<void()>& beforeReading, FileEnv& env, ReadProgress* progress) {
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
    SplitFile file;
    file.text = readWholeFile(path, LineSplitter::kSpare, cancel, refuseUtf16ThenRelease, env, progress);
    char* text = file.text.data();
    // Moving the text down over a UTF-8 mark costs one copy in a rare case
    // and keeps every line at its plain offset.
    switch (LineSplitter::byteOrderMark(text, file.text.size())) {
      case LineSplitter::ByteOrderMark::Utf16:
        // Rewritten as UTF-16 after its first bytes were looked at.
        throw utf16Refused();
      case LineSplitter::ByteOrderMark::Utf8:
        file.text.resize(file.text.size() - LineSplitter::kUtf8MarkSize);
        std::memmove(text, text + LineSplitter::kUtf8MarkSize, file.text.size());
        break;
      case LineSplitter::ByteOrderMark::None: break;
    }
    file.text.resize(LineSplitter::normalize(text, file.text.size()));
    file.lines = LineSplitter::split(text, file.text.size(), std::min(maxLines, LineList::kMaxLines),
                                     path, 0, cancel);
    return file;
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory();
  }
}

void LineList::load(const std::string& path, std::int64_t maxLines, CancelToken cancel, FileEnv& env,
                    ReadProgress* progress) {
  SplitFile file = readListFile(path, maxLines, cancel, [this] { clear(); }, env, progress);
  text_ = std::move(file.text);
  lines_ = std::move(file.lines);
}

std::string_view LineList::entry(std::int32_t i) const {
  if (i < 0 || i >= count()) throw EngineError::indexOutOfBounds(i);
  return lines_.line(text_.data(), i);
}

void LineList::clear() {
  text_ = PaddedText();
  lines_ = LineIndex();
}

}  // namespace tarvex
