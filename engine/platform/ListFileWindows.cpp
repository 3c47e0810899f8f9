// List file access on Windows. Share modes give the rules the POSIX locks
// give: a read shares the file for reading only (it fails while someone has
// it open for writing, and nobody can write while it reads); a save first
// opens an existing target exclusively (it fails while anyone else has it
// open), writes a new file beside it, flushes it and puts it in the
// target's place, so the target is never half-written. Paths are UTF-8
// and become wide strings at the system call.

#include "engine/ListFile.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "engine/EngineError.h"
#include "engine/platform/WindowsText.h"

namespace tarvex {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Closes now so that a failing close can be reported.
  bool close() {
    if (!valid()) return true;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

EngineError::Cause causeOf(DWORD error) {
  using Cause = EngineError::Cause;
  static constexpr struct {
    DWORD code;
    Cause cause;
  } kCauses[] = {
      {ERROR_FILE_NOT_FOUND, Cause::NotFound},       {ERROR_PATH_NOT_FOUND, Cause::NotFound},
      {ERROR_INVALID_NAME, Cause::NotFound},         {ERROR_BAD_NETPATH, Cause::NotFound},
      {ERROR_INVALID_DRIVE, Cause::NotFound},        {ERROR_ACCESS_DENIED, Cause::AccessDenied},
      {ERROR_WRITE_PROTECT, Cause::AccessDenied},    {ERROR_SHARING_VIOLATION, Cause::HeldByOther},
      {ERROR_LOCK_VIOLATION, Cause::HeldByOther},    {ERROR_DISK_FULL, Cause::DiskFull},
      {ERROR_HANDLE_DISK_FULL, Cause::DiskFull},     {ERROR_NOT_ENOUGH_MEMORY, Cause::OutOfMemory},
      {ERROR_OUTOFMEMORY, Cause::OutOfMemory},
  };
  for (const auto& known : kCauses) {
    if (known.code == error) return known.cause;
  }
  return Cause::Unknown;
}

// The error with the cause of the system's error `code`.
EngineError because(const EngineError& error, DWORD code) {
  return error.because(causeOf(code), static_cast<int>(code));
}

// The error made by `make` with the cause of the system's last error, read
// before anything else can change it.
template <typename Make>
EngineError lastError(Make make) {
  const DWORD code = ::GetLastError();
  return because(make(), code);
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A name beside the target that no other save uses at the same time.
std::wstring temporaryNameFor(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  return target + L".tarvex-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L".tmp";
}

// Removes the new file on every way out unless it took the target's place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!placed_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::wstring& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  std::wstring path_;
  bool placed_ = false;
};

}  // namespace

PaddedText readWholeFile(const std::string& path, std::size_t spare, CancelToken cancel,
                         const std::function<void(std::string_view)>& beforeReading, FileEnv& env) {
  env.beforeOpening(path, cancel);
  constexpr DWORD kChunk = static_cast<DWORD>(kReadChunk);
  if (cancel.requested()) throw EngineError::cancelled();
  const std::wstring wide = windows::wideFromUtf8(path);
  if (isDirectory(wide)) {
    throw EngineError::cannotOpen(path).because(EngineError::Cause::NotRegularFile);
  }
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) throw lastError([&] { return EngineError::cannotOpen(path); });
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    throw EngineError::cannotOpen(path).because(EngineError::Cause::NotRegularFile);
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) throw lastError([&] { return EngineError::cannotOpen(path); });
  if (static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max() / 2) {
    throw EngineError::outOfMemory().because(EngineError::Cause::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY);
  }
  env.beforeReading(path);
  if (beforeReading) {
    // Read, then back to the start for the read below.
    char head[kHeadSize];
    DWORD got = 0;
    if (!::ReadFile(file.get(), head, sizeof head, &got, nullptr)) {
      throw lastError([&] { return EngineError::cannotOpen(path); });
    }
    const LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) {
      throw lastError([&] { return EngineError::cannotOpen(path); });
    }
    beforeReading(std::string_view(head, got));
  }

  PaddedText text;
  std::size_t capacity = static_cast<std::size_t>(size.QuadPart);
  if (capacity == 0) capacity = 64 * 1024;
  try {
    text.reserve(capacity, spare);
    for (;;) {
      if (text.size() == capacity) {
        // The file grew meanwhile (or was empty): make room and go on.
        capacity *= 2;
        text.reserve(capacity, spare);
      }
      if (cancel.requested()) throw EngineError::cancelled();
      const std::size_t room = capacity - text.size();
      const DWORD want = room < kChunk ? static_cast<DWORD>(room) : kChunk;
      DWORD got = 0;
      if (!::ReadFile(file.get(), text.data() + text.size(), want, &got, nullptr)) {
        throw lastError([&] { return EngineError::cannotOpen(path); });
      }
      if (got == 0) break;
      text.resize(text.size() + got);
    }
  } catch (const std::bad_alloc&) {
    throw EngineError::outOfMemory().because(EngineError::Cause::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY);
  }
  return text;
}

void writeWholeFile(const std::string& path, const char* data, std::size_t size, FileEnv& env) {
  const std::wstring target = windows::wideFromUtf8(path);
  if (target.empty()) {
    throw EngineError::cannotCreate(path).because(EngineError::Cause::NotFound,
                                                  ERROR_PATH_NOT_FOUND);
  }
  if (isDirectory(target)) {
    throw EngineError::cannotCreate(path).because(EngineError::Cause::NotRegularFile);
  }
  // Held exclusively from here to the replacement: nobody else may have the
  // target open, and nobody can open it while the new content is written.
  Handle held(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool targetExists = held.valid();
  if (!targetExists && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw lastError([&] { return EngineError::cannotCreate(path); });
  }

  TemporaryFile temporary(temporaryNameFor(target));
  {
    Handle out(::CreateFileW(temporary.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) throw lastError([&] { return EngineError::cannotCreate(path); });
    std::size_t done = 0;
    while (done < size) {
      const std::size_t rest = size - done;
      const DWORD want = rest < (DWORD{1} << 30) ? static_cast<DWORD>(rest) : (DWORD{1} << 30);
      DWORD written = 0;
      if (!::WriteFile(out.get(), data + done, want, &written, nullptr)) {
        throw lastError([&] { return EngineError::streamWrite(); });
      }
      if (written == 0) throw EngineError::streamWrite();
      done += written;
    }
    if (!::FlushFileBuffers(out.get())) throw lastError([&] { return EngineError::streamWrite(); });
    if (!out.close()) throw lastError([&] { return EngineError::streamWrite(); });
  }

  held.close();
  env.beforeReplacing(path);
  // ReplaceFileW keeps the target's attributes and security; a new target
  // is simply moved into place. Failing here (the folder went away, someone
  // opened the target meanwhile) comes after the first byte was written.
  const bool replaced =
      targetExists
          ? ::ReplaceFileW(target.c_str(), temporary.path().c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
          : ::MoveFileExW(temporary.path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!replaced) throw lastError([&] { return EngineError::streamWrite(); });
  temporary.placed();
}

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(windows::wideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace tarvex
