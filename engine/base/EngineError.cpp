/*
 * Builds the engine's errors and puts their causes into words. The factories fix the message and
 * the kind, and most leave the cause unknown for because() to fill in on a copy. causeText and
 * chineseCause then read the stored cause, kind and system number, and both return an empty string
 * when these tell nothing.
 */
#include "engine/base/EngineError.h"

#include "engine/platform/SystemErrorText.h"

namespace tarvex {

EngineError EngineError::cannotOpen(std::string_view path) {
  EngineError error("Cannot open file " + std::string(path), Kind::CannotOpen);
  // Set apart from the message, so path() gives the name back without parsing the text.
  error.path_ = path;
  return error;
}

EngineError EngineError::cannotCreate(std::string_view path) {
  EngineError error("Cannot create file " + std::string(path), Kind::CannotCreate);
  error.path_ = path;
  return error;
}

EngineError EngineError::streamWrite() {
  return EngineError("Stream write error", Kind::StreamWrite);
}

EngineError EngineError::indexOutOfBounds(std::int64_t index) {
  return EngineError("List index out of bounds (" + std::to_string(index) + ")",
                     Kind::IndexOutOfBounds);
}

EngineError EngineError::outOfMemory() {
  // The one factory that sets a cause itself, as the kind already tells the reason.
  return EngineError("Out of memory", Kind::OutOfMemory, Cause::OutOfMemory);
}

EngineError EngineError::cancelled() { return EngineError("Cancelled", Kind::Cancelled); }

EngineError EngineError::tooManyLines(std::string_view path, std::int64_t limit) {
  EngineError error("Too many lines in file " + std::string(path) + " (at most " + std::to_string(limit) + ")",
                    Kind::TooManyLines);
  error.path_ = path;
  return error;
}

// Looks in three places in turn: causes with wording of their own, then the system's text for its
// number, then a fixed phrase. NotFound with number 0, or with a number the system has no text
// for, gives "No such file or directory".
std::string EngineError::causeText() const {
  switch (cause_) {
    case Cause::HeldByOther: return "held by another program";
    case Cause::NotRegularFile: return "not a regular file";
    case Cause::Utf16Text: return "UTF-16 text (save it as ANSI or UTF-8)";
    case Cause::NoSegments: return "no segments to compare with";
    // With a system number the system's own text is preferred, so the case leaves the switch.
    case Cause::OutOfMemory: if (systemError_ == 0) return "not enough memory"; break;
    default: break;
  }
  if (systemError_ != 0) {
    std::string text = systemErrorText(systemError_);
    if (!text.empty()) return text;
  }
  switch (cause_) {
    case Cause::NotFound: return "No such file or directory";
    case Cause::AccessDenied: return "Permission denied";
    case Cause::DiskFull: return "No space left on device";
    default: return "";
  }
}

namespace {

// A save's errors: creating the output file, or writing and putting it in
// place.
bool isSave(EngineError::Kind kind) {
  return kind == EngineError::Kind::CannotCreate || kind == EngineError::Kind::StreamWrite;
}

}  // namespace

// Unlike causeText, a known cause decides the sentence here even when a system number is stored.
std::string EngineError::chineseCause() const {
  switch (cause_) {
    case Cause::NotFound:
      // A save makes the file: what is missing is its folder.
      if (isSave(kind_)) return "文件夹不存在，或该位置不能新建文件（请检查保存路径）。";
      return "文件不存在（请检查路径和文件名）。";
    case Cause::AccessDenied: return "没有访问该文件的权限。";
    case Cause::HeldByOther: return "文件正被其他程序使用，请关闭该程序后再试。";
    case Cause::NotRegularFile: return "这不是普通文件（可能是文件夹或设备）。";
    case Cause::DiskFull: return "磁盘空间已满，或文件已达到大小上限。";
    case Cause::OutOfMemory: return "内存不足。";
    case Cause::Utf16Text: return "文件是 UTF-16（Unicode）文本，请另存为 ANSI 或 UTF-8 编码后再试。";
    case Cause::NoSegments: return "没有号码段：号码段文件和编辑框都是空的。";
    case Cause::Unknown: break;
  }
  // tooManyLines() sets no cause, so its sentence is chosen by kind once the switch has found
  // nothing.
  if (kind_ == Kind::TooManyLines) {
    return "文件的行数超过一次能处理的上限（21 亿行），请把它分成几个较小的文件后再试。";
  }
  // No cause of its own: the system's text for its error number, where the
  // system gave one (translated when the system has a translation).
  if (systemError_ == 0) return "";
  const std::string text = systemErrorText(systemError_);
  // The number is kept in the sentence even when the system has no text for it.
  return "系统错误 " + std::to_string(systemError_) + "：" + (text.empty() ? "（没有说明）" : text);
}

}  // namespace tarvex
