// List file access on Windows: the system calls behind ListFileReader,
// ListFileWriter and what a path names (ListFile.h, FileSize.h); reading
// and writing whole files is the same on every system (files/ListFile.cpp).
// Share modes give the rules the POSIX locks give: a read shares the file
// for reading only (it fails while someone has it open for writing, and
// nobody can write while it reads); a save first opens an existing target
// exclusively (it fails while anyone else has it open), writes a new file
// beside it, flushes it and puts it in the target's place, so the target is
// never half-written. Paths are UTF-8 and become wide strings at the system
// call.
//
// A save over the file this process is reading (ListFileWriter given the
// reader) cannot hold the target exclusively, and Windows lets no file be
// replaced while a handle without FILE_SHARE_DELETE is open on it: the
// reader must be closed before commit, or commit fails with the target
// intact.

#include "engine/files/ListFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/ListFileReader.h"
#include "engine/files/ListFileWriter.h"
#include "engine/platform/FileSize.h"
#include "engine/platform/SystemErrorCause.h"
#include "engine/platform/WindowsText.h"

namespace tarvex {

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { close(); }
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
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

}  // namespace

EngineError::Cause causeOfSystemError(int code) { return causeOf(static_cast<DWORD>(code)); }

namespace {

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

// The new file beside the target, removed on every way out once created
// unless it took the target's place. A file that had the name before is not
// ours and stays.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::wstring path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (created_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::wstring& path() const { return path_; }
  void created() { created_ = true; }
  void placed() { created_ = false; }

 private:
  std::wstring path_;
  bool created_ = false;
};

// The most one ReadFile or WriteFile call is given.
constexpr DWORD kMaxPiece = DWORD{1} << 30;

// Opens the list file at `path` for reading and holds it as a load does:
// shared for reading only, a file on disk, nothing else.
Handle openForReading(const std::string& path, CancelToken cancel, FileEnv& env) {
  env.beforeOpening(path, cancel);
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
  return file;
}

// The file's identity: its volume and its index there.
bool identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(file, &info) != 0;
}

// The identity of the file or folder at `path`: 0, or the system's error.
// No access asked and every sharing allowed: it opens whoever holds it.
DWORD identityAt(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return ::GetLastError();
  return identityOf(file.get(), info) ? 0 : ::GetLastError();
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

// --- reading in pieces ---------------------------------------------------------

struct ListFileReader::State {
  Handle file;
};

ListFileReader::ListFileReader() = default;
ListFileReader::~ListFileReader() = default;
ListFileReader::ListFileReader(ListFileReader&&) noexcept = default;
ListFileReader& ListFileReader::operator=(ListFileReader&&) noexcept = default;

void ListFileReader::open(const std::string& path, CancelToken cancel, FileEnv& env) {
  close();
  auto state = std::make_unique<State>();
  state->file = openForReading(path, cancel, env);
  env.beforeReading(path);
  state_ = std::move(state);
  path_ = path;
}

void ListFileReader::close() {
  state_.reset();
  path_.clear();
}

std::uint64_t ListFileReader::size() const {
  if (!state_) return 0;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(state_->file.get(), &size)) {
    throw lastError([&] { return EngineError::cannotOpen(path_); });
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ListFileReader::readAt(std::uint64_t offset, char* data, std::size_t size) const {
  if (!state_) return 0;
  // Each read names its own offset, so threads never share a file position.
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxPiece));
    DWORD got = 0;
    if (!::ReadFile(state_->file.get(), data + done, want, &got, &place)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw because(EngineError::cannotOpen(path_), error);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool ListFileReader::isSameFile(const std::string& path) const {
  if (!state_ || path.empty()) return false;
  BY_HANDLE_FILE_INFORMATION mine{};
  BY_HANDLE_FILE_INFORMATION theirs{};
  return identityOf(state_->file.get(), mine) && identityAt(windows::wideFromUtf8(path), theirs) == 0 &&
         sameIdentity(mine, theirs);
}

// --- writing in pieces ---------------------------------------------------------

struct ListFileWriter::State {
  std::string path;
  std::wstring target;
  FileEnv* env = nullptr;
  bool targetExists = false;
  // Held exclusively from open to the replacement: nobody else may have the
  // target open, and nobody can open it while the new content is written.
  // Not held over the file this process reads: its reader holds it.
  Handle held;
  // Declared before `out`, so the new file is closed before it is removed.
  TemporaryFile temporary;
  Handle out;

  explicit State(std::wstring temporaryName) : temporary(std::move(temporaryName)) {}
};

ListFileWriter::ListFileWriter() = default;
ListFileWriter::~ListFileWriter() = default;
ListFileWriter::ListFileWriter(ListFileWriter&&) noexcept = default;
ListFileWriter& ListFileWriter::operator=(ListFileWriter&&) noexcept = default;

void ListFileWriter::open(const std::string& path, FileEnv& env, const ListFileReader* reading) {
  state_.reset();
  const std::wstring target = windows::wideFromUtf8(path);
  if (target.empty()) {
    throw EngineError::cannotCreate(path).because(EngineError::Cause::NotFound,
                                                  ERROR_PATH_NOT_FOUND);
  }
  if (isDirectory(target)) {
    throw EngineError::cannotCreate(path).because(EngineError::Cause::NotRegularFile);
  }
  auto state = std::make_unique<State>(temporaryNameFor(target));
  state->path = path;
  state->target = target;
  state->env = &env;
  if (reading != nullptr && reading->isSameFile(path)) {
    // The reader shares the file for reading only, so no write access can
    // be asked to prove the user may change it; a read-only file is the
    // refusal that would give.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      throw EngineError::cannotCreate(path).because(EngineError::Cause::AccessDenied,
                                                    ERROR_ACCESS_DENIED);
    }
    state->targetExists = true;
  } else {
    state->held = Handle(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    state->targetExists = state->held.valid();
    if (!state->targetExists && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      throw lastError([&] { return EngineError::cannotCreate(path); });
    }
  }
  state->out = Handle(::CreateFileW(state->temporary.path().c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!state->out.valid()) throw lastError([&] { return EngineError::cannotCreate(path); });
  state->temporary.created();
  state_ = std::move(state);
}

void ListFileWriter::write(const char* data, std::size_t size) {
  if (!state_) throw EngineError::streamWrite();
  try {
    state_->env->beforeWriting(state_->path);
    std::size_t done = 0;
    while (done < size) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kMaxPiece));
      DWORD written = 0;
      if (!::WriteFile(state_->out.get(), data + done, want, &written, nullptr)) {
        throw lastError([&] { return EngineError::streamWrite(); });
      }
      if (written == 0) throw EngineError::streamWrite();
      done += written;
    }
  } catch (...) {
    state_.reset();
    throw;
  }
}

void ListFileWriter::commit() {
  if (!state_) throw EngineError::streamWrite();
  // Whatever happens, the writer is done and its new file gone unless placed.
  const std::unique_ptr<State> state = std::move(state_);
  if (!::FlushFileBuffers(state->out.get())) throw lastError([&] { return EngineError::streamWrite(); });
  if (!state->out.close()) throw lastError([&] { return EngineError::streamWrite(); });
  state->held.close();
  state->env->beforeReplacing(state->path);
  if (state->targetExists) {
    // No file is replaced while a handle that does not share its deletion
    // is open on it (this process's own reader is one). Asked first, so a
    // refused replacement leaves nothing of its own attempt behind.
    const Handle deletable(::CreateFileW(state->target.c_str(), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!deletable.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION) {
      throw because(EngineError::streamWrite(), ERROR_SHARING_VIOLATION);
    }
  }
  // ReplaceFileW keeps the target's attributes and security; a new target
  // is simply moved into place. Failing here (the folder went away, someone
  // opened the target meanwhile) comes after the first byte was written.
  const wchar_t* target = state->target.c_str();
  const wchar_t* temporary = state->temporary.path().c_str();
  const bool replaced =
      state->targetExists
          ? ::ReplaceFileW(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
          : ::MoveFileExW(temporary, target, MOVEFILE_WRITE_THROUGH) != 0;
  if (!replaced) throw lastError([&] { return EngineError::streamWrite(); });
  state->temporary.placed();
}

// --- what a path names ------------------------------------------------------

std::optional<std::uint64_t> platform::loadableFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() ||
      !::GetFileAttributesExW(windows::wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool fileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(windows::wideFromUtf8(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool namesStream(const std::string& path) {
  if (path.empty()) return false;
  // Opened for nothing but a look: a device (CON, NUL) or a named pipe is
  // not a disk file.
  const HANDLE handle = ::CreateFileW(windows::wideFromUtf8(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  return type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN;
}

namespace {

// What a save to a path would write: the file there, or, where there is
// none yet, the name it would get in its folder (whose identity is known
// when the folder exists).
struct SaveTarget {
  bool exists = false;
  BY_HANDLE_FILE_INFORMATION file{};
  std::wstring name;
  std::wstring folder;
  bool folderExists = false;
  BY_HANDLE_FILE_INFORMATION folderFile{};
};

// False when the path cannot be looked at.
bool saveTargetOf(const std::string& path, SaveTarget& target) {
  if (path.empty()) return false;
  const std::wstring wide = windows::wideFromUtf8(path);
  const DWORD error = identityAt(wide, target.file);
  if (error == 0) {
    target.exists = true;
    return true;
  }
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  // The path as the system takes it: whole, "." and ".." gone, and so the
  // trailing dots and blanks a name loses.
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return false;
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash + 1 == full.size()) return false;
  target.name = full.substr(slash + 1);
  target.folder = full.substr(0, slash);
  if (!target.folder.empty() && target.folder.back() == L':') target.folder += L'\\';  // a drive's root
  target.folderExists = identityAt(target.folder, target.folderFile) == 0;
  return true;
}

bool sameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  SaveTarget first;
  SaveTarget second;
  if (!saveTargetOf(a, first) || !saveTargetOf(b, second) || first.exists != second.exists) return false;
  if (first.exists) return sameIdentity(first.file, second.file);
  if (!sameName(first.name, second.name) || first.folderExists != second.folderExists) return false;
  // A folder that is not there yet can only be compared as spelled.
  return first.folderExists ? sameIdentity(first.folderFile, second.folderFile)
                            : sameName(first.folder, second.folder);
}

}  // namespace tarvex
