/*
 * Turns an exception into one bilingual line, the Chinese half first. errorLine picks the wording
 * by the exception's dynamic type; for an engine error chineseText and englishText build the
 * halves separately from its kind, path and causes. Nothing is stored between calls.
 */
#include "cli/ErrorLine.h"

#include <new>

#include "engine/atlas/SegmentData.h"
#include "engine/base/EngineError.h"

namespace tarvex::cli {

namespace {

// The fixed text in Chinese, without its cause or final stop.
std::string chineseHead(const EngineError& e) {
  // Without a default, a compiler that warns about unhandled enum values points out a kind added
  // later.
  switch (e.kind()) {
    case EngineError::Kind::CannotOpen: return "打不开文件 " + e.path();
    case EngineError::Kind::CannotCreate: return "无法创建文件 " + e.path();
    case EngineError::Kind::StreamWrite: return "写入文件出错";
    case EngineError::Kind::IndexOutOfBounds: return "列表索引越界";
    case EngineError::Kind::TooManyLines: return "文件 " + e.path() + " 的行数太多";
    case EngineError::Kind::OutOfMemory: return "内存不足";
    case EngineError::Kind::Cancelled: return "已取消";
    case EngineError::Kind::Other: break;
  }
  return "出错";
}

std::string chineseText(const EngineError& e) {
  // The engine's sentence names the window's edit box; here the segments
  // come from options.
  if (e.cause() == EngineError::Cause::NoSegments) {
    return "没有号码段可比较（--segments、--segment、--place、--carrier 都没有给出号码段）。";
  }
  if (e.kind() == EngineError::Kind::OutOfMemory) return "内存不足。";
  const std::string cause = e.chineseCause();
  // A cause follows a full-width colon and gets nothing after it, so its text has to bring its own
  // final stop.
  return chineseHead(e) + (cause.empty() ? "。" : "：" + cause);
}

std::string englishText(const EngineError& e) {
  const std::string cause = e.causeText();
  return cause.empty() ? e.what() : std::string(e.what()) + ": " + cause;
}

}  // namespace

std::string errorLine(const std::exception& error) {
  if (const auto* table = dynamic_cast<const SegmentDataError*>(&error)) {
    return table->chineseText() + " / " + table->englishText();
  }
  if (const auto* e = dynamic_cast<const EngineError*>(&error)) return chineseText(*e) + " / " + englishText(*e);
  // Reworded as the engine's own memory error, so both read alike.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return errorLine(EngineError::outOfMemory());
  return std::string("出错了。 / ") + error.what();
}

}  // namespace tarvex::cli
