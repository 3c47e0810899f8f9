#pragma once
// EngineError: the one exception type of the engine. Its what() is the
// tool's fixed message text, shown to the user as it stands; paths appear
// exactly as the caller gave them. Beside the text it carries which fixed
// text it is (kind), why it happened where known (cause) and the system's
// error number (0 when the system said nothing) and the file the text names,
// so a front end can add the reason, or say it in another language, without
// parsing the text. The number is errno on POSIX and
// GetLastError() on Windows. Thread-safe to construct anywhere.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvex {

class EngineError : public std::runtime_error {
 public:
  enum class Kind {
    CannotOpen,        // "Cannot open file %s"
    CannotCreate,      // "Cannot create file %s"
    StreamWrite,       // "Stream write error"
    IndexOutOfBounds,  // "List index out of bounds (%d)"
    TooManyLines,      // "Too many lines in file %s (at most %d)"
    OutOfMemory,       // "Out of memory"
    Cancelled,         // a load or run given up on request; not shown
    Other,
  };

  // The reason behind the fixed text, as far as the engine can tell.
  enum class Cause {
    Unknown,        // no reason known (see systemError() for a raw number)
    NotFound,       // no such file or folder
    AccessDenied,   // no permission
    HeldByOther,    // another program holds the file open or locked
    NotRegularFile, // a FIFO, socket, device or folder
    DiskFull,       // no space left, or a file-size limit reached
    OutOfMemory,    // the content cannot be held in memory
    Utf16Text,      // the file is UTF-16 text
    NoSegments,     // a run was given no segment at all
  };

  explicit EngineError(const std::string& text, Kind kind = Kind::Other,
                       Cause cause = Cause::Unknown, int systemError = 0)
      : std::runtime_error(text), kind_(kind), cause_(cause), systemError_(systemError) {}

  Kind kind() const { return kind_; }
  Cause cause() const { return cause_; }
  int systemError() const { return systemError_; }

  // The same error with its cause (and system error number) filled in.
  EngineError because(Cause cause, int systemError = 0) const {
    EngineError error(what(), kind_, cause, systemError);
    error.path_ = path_;
    return error;
  }

  // The file the fixed text names (open, create, too many lines), exactly as
  // in the text; "" for the texts that name none.
  const std::string& path() const { return path_; }

  // A short English description of the cause, for the command line and
  // logs: the system's own text where a number is known, "" when nothing is.
  std::string causeText() const;
  // The cause as the user is told it, one Simplified Chinese sentence
  // ending in "。" (UTF-8), also for the fixed texts whose cause is the
  // text itself (too many lines); "" when nothing is known.
  std::string chineseCause() const;

  static EngineError cannotOpen(std::string_view path);    // "Cannot open file %s"
  static EngineError cannotCreate(std::string_view path);  // "Cannot create file %s"
  static EngineError streamWrite();                        // "Stream write error"
  static EngineError indexOutOfBounds(std::int64_t index); // "List index out of bounds (%d)"
  static EngineError outOfMemory();                        // "Out of memory"
  static EngineError cancelled();
  // A list file with more lines than a signed 32-bit count can hold.
  static EngineError tooManyLines(std::string_view path, std::int64_t limit);

 private:
  Kind kind_;
  Cause cause_;
  int systemError_;
  std::string path_;
};

}  // namespace tarvex
