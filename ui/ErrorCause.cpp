#include "ui/ErrorCause.h"

#include <new>

#include "engine/base/EngineError.h"

namespace tarvex::ui {

namespace {

// A save's errors: creating the output file, or writing and putting it in
// place.
bool isSave(const EngineError& error) {
  return error.kind() == EngineError::Kind::CannotCreate || error.kind() == EngineError::Kind::StreamWrite;
}

QString causeText(const EngineError& error) {
  using Cause = EngineError::Cause;
  switch (error.cause()) {
    case Cause::NotFound:
      // A save makes the file: what is missing is its folder.
      if (isSave(error)) return QStringLiteral("文件夹不存在，或该位置不能新建文件（请检查保存路径）。");
      return QStringLiteral("文件不存在（请检查路径和文件名）。");
    case Cause::AccessDenied: return QStringLiteral("没有访问该文件的权限。");
    case Cause::HeldByOther: return QStringLiteral("文件正被其他程序使用，请关闭该程序后再试。");
    case Cause::NotRegularFile: return QStringLiteral("这不是普通文件（可能是文件夹或设备）。");
    case Cause::DiskFull: return QStringLiteral("磁盘空间已满，或文件已达到大小上限。");
    case Cause::OutOfMemory: return QStringLiteral("内存不足。");
    case Cause::Utf16Text:
      return QStringLiteral("文件是 UTF-16（Unicode）文本，请另存为 ANSI 或 UTF-8 编码后再试。");
    case Cause::Unknown: break;
  }
  // No cause of its own: the system's text for its error number, where the
  // system gave one (translated when the system has a translation).
  if (error.systemError() == 0) return {};
  return QStringLiteral("系统错误 %1：%2")
      .arg(error.systemError())
      .arg(QString::fromUtf8(error.causeText()));
}

}  // namespace

QString errorCause(const std::exception& error) {
  QString cause;
  if (const auto* engineError = dynamic_cast<const EngineError*>(&error)) {
    cause = causeText(*engineError);
  } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    cause = QStringLiteral("内存不足。");
  }
  return cause.isEmpty() ? cause : QStringLiteral("原因：") + cause;
}

}  // namespace tarvex::ui
