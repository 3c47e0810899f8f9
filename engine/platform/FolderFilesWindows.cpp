// Files written into one folder as a group, on Windows (see
// engine/files/FolderFiles.h for the contract). Paths are UTF-8 and become
// wide strings at the system call. New files take the folder's inherited
// security; no permission bits to keep.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/FolderFiles.h"
#include "engine/platform/SystemErrorCause.h"
#include "engine/platform/WindowsText.h"

namespace tarvex {

namespace {

EngineError withCause(const EngineError& error, DWORD code) {
  return error.because(causeOfSystemError(static_cast<int>(code)), static_cast<int>(code));
}
EngineError createFailure(const std::string& path) { return withCause(EngineError::cannotCreate(path), ::GetLastError()); }
EngineError writeFailure() { return withCause(EngineError::streamWrite(), ::GetLastError()); }

bool isFolderW(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would take a missing
  // path for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True when the folder is there afterwards.
bool makeOneFolder(const std::wstring& path) {
  // The name may be held by a file, or by a folder another thread made a moment ago; only the
  // folder counts as success.
  return ::CreateDirectoryW(path.c_str(), nullptr) != 0 ||
         (::GetLastError() == ERROR_ALREADY_EXISTS && isFolderW(path));
}

}  // namespace

bool isFolder(const std::string& path) { return !path.empty() && isFolderW(windows::wideFromUtf8(path)); }

bool pathExists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesW(windows::wideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool makeFolders(const std::string& path) {
  const std::wstring wide = windows::wideFromUtf8(path);
  // No folder call has failed at this point, so the code is given outright instead of read from
  // GetLastError.
  if (wide.empty()) throw withCause(EngineError::cannotCreate(path), ERROR_PATH_NOT_FOUND);
  if (isFolderW(wide)) return false;
  // Each missing parent in turn; a drive ("C:") and a share's root are there.
  for (std::size_t slash = wide.find_first_of(L"\\/", 1); slash != std::wstring::npos;
       slash = wide.find_first_of(L"\\/", slash + 1)) {
    // "C:\a\b" yields "C:", skipped for its colon, then "C:\a"; the full path is left to the call
    // after the loop.
    const std::wstring parent = wide.substr(0, slash);
    if (parent.back() == L':' || parent.back() == L'\\' || parent.back() == L'/' || isFolderW(parent)) continue;
    if (!makeOneFolder(parent)) throw createFailure(path);
  }
  // After a trailing slash the loop has already made this folder, and makeOneFolder accepts that.
  if (!makeOneFolder(wide)) throw createFailure(path);
  return true;
}

std::string makeWorkFolder(const std::string& folder, std::string_view stem) {
  static std::atomic<unsigned> counter{0};
  const char last = folder.empty() ? '\\' : folder.back();
  // Folder "C:\out", stem "list", process 4242 and counter 0 give "C:\out\.list-4242-0". An empty
  // folder gets no separator, so the name stays relative.
  const std::string base = folder + (last == '\\' || last == '/' ? "" : "\\") + "." + std::string(stem) + "-" +
                           std::to_string(::GetCurrentProcessId()) + "-";
  // The process id keeps running processes apart and the atomic counter the threads of one; a
  // folder left by an earlier process with the same id just costs an attempt.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = base + std::to_string(counter.fetch_add(1));
    const std::wstring wide = windows::wideFromUtf8(name);
    if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) {
      ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
      return name;
    }
    // Any other error would meet the next number too, so it ends the search at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw createFailure(folder);
  }
  throw withCause(EngineError::cannotCreate(folder), ERROR_ALREADY_EXISTS);
}

bool removeFile(const std::string& path) noexcept {
  return ::DeleteFileW(windows::wideFromUtf8(path).c_str()) != 0;
}

bool removeEmptyFolder(const std::string& path) noexcept {
  return ::RemoveDirectoryW(windows::wideFromUtf8(path).c_str()) != 0;
}

// Each move is written through; nothing more to flush.
void syncFolder(const std::string& /*path*/) noexcept {}

bool syncFileSystemOf(const std::string& /*path*/) { return false; }

void moveFile(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a copy.
  if (::MoveFileExW(windows::wideFromUtf8(from).c_str(), windows::wideFromUtf8(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    throw writeFailure();
  }
}

// Owns the handle, so an exception or a dropped AppendFile still closes the file, though without
// reporting a failed close.
struct AppendFile::State {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~State() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
};

AppendFile::AppendFile() = default;
// Defaulted here, where State is complete, because the unique_ptr must be able to delete it.
AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&&) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&&) noexcept = default;

void AppendFile::create(const std::string& path, const std::string& /*keepModeOf*/) {
  state_.reset();
  auto state = std::make_unique<State>();
  // CREATE_NEW refuses a path that exists, and share mode 0 keeps others from opening the file
  // while this handle is open.
  state->file = ::CreateFileW(windows::wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state->file == INVALID_HANDLE_VALUE) throw createFailure(path);
  // Handed over only once the open has succeeded; after a failure the object holds no file.
  state_ = std::move(state);
}

void AppendFile::reopen(const std::string& path) {
  state_.reset();
  auto state = std::make_unique<State>();
  // Write access, not only appending: FlushFileBuffers asks for it.
  state->file = ::CreateFileW(windows::wideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state->file == INVALID_HANDLE_VALUE) throw writeFailure();
  const LARGE_INTEGER none{};
  // OPEN_EXISTING starts at offset 0, where writes would overwrite the old content; moving to the
  // end makes them append.
  if (!::SetFilePointerEx(state->file, none, nullptr, FILE_END)) throw writeFailure();
  state_ = std::move(state);
}

void AppendFile::write(const char* data, std::size_t size) {
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (size > 0) {
    // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const DWORD want = static_cast<DWORD>(std::min(size, kMaxPiece));
    DWORD written = 0;
    if (!::WriteFile(state_->file, data, want, &written, nullptr)) throw writeFailure();
    if (written == 0) throw withCause(EngineError::streamWrite(), ERROR_DISK_FULL);
    data += written;
    size -= written;
  }
}

void AppendFile::write(const std::string_view* slices, std::size_t count) {
  // Slices go out in order, one by one; an empty one makes no system call. A failure leaves the
  // earlier slices written.
  for (std::size_t i = 0; i < count; ++i) write(slices[i].data(), slices[i].size());
}

// The system writes back on its own; the flush waits for what is left.
void AppendFile::startWriteback() {}

void AppendFile::sync() {
  if (!::FlushFileBuffers(state_->file)) throw writeFailure();
}

void AppendFile::close() {
  // Needs an open file. The state leaves the object first, so it counts as closed even when
  // CloseHandle fails.
  const std::unique_ptr<State> state = std::move(state_);
  // Taken out of the state, or its destructor would close the same handle a second time.
  const HANDLE file = std::exchange(state->file, INVALID_HANDLE_VALUE);
  if (!::CloseHandle(file)) throw writeFailure();
}

}  // namespace tarvex
