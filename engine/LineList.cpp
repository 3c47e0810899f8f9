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
    FileBytes bytes = readWholeFile(path, LineSplitter::kSpare, cancel, beforeReading);
    SplitFile file;
    file.size = LineSplitter::normalize(bytes.data.data(), bytes.size);
    file.lines = LineSplitter::split(bytes.data.data(), file.size, std::min(maxLines, LineList::kMaxLines), path);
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
