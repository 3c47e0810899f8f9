// What reading and writing whole list files is on every system, on top of
// ListFileReader and ListFileWriter (their system calls are in platform/).
// See ListFile.h for the contract.

#include "engine/files/ListFile.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/base/Parallel.h"
#include "engine/files/ListFileReader.h"
#include "engine/files/ListFileWriter.h"
#include "engine/platform/FileSize.h"
#include "engine/platform/MemoryCeiling.h"
#include "engine/platform/SystemErrorText.h"
#include "engine/text/LineSplitter.h"

namespace tarvex {

namespace {

EngineError outOfMemory() {
  return EngineError::outOfMemory().because(EngineError::Cause::OutOfMemory, outOfMemoryError());
}

// Passes on the moment before opening only: a load tells of the moment
// before reading itself, once the file is known to fit.
class OpeningOnly : public FileEnv {
 public:
  explicit OpeningOnly(FileEnv& env) : env_(env) {}
  void beforeOpening(const std::string& path, CancelToken cancel) override { env_.beforeOpening(path, cancel); }

 private:
  FileEnv& env_;
};

// Where a read of [from, to) stopped: `to`, or the end of a file that is
// shorter now, or where a cancel request or a failed read (its error)
// stopped it.
struct ReadRange {
  std::size_t end;
  std::exception_ptr error;
};

// Never throws: it may run on a helper thread.
ReadRange readRange(const ListFileReader& reader, char* data, std::size_t from, std::size_t to, CancelToken cancel,
                    ReadProgress* progress) {
  try {
    while (from < to) {
      if (cancel.requested()) return {from, nullptr};
      const std::size_t want = std::min(to - from, kReadChunk);
      const std::size_t got = reader.readAt(from, data + from, want);
      from += got;
      if (progress != nullptr) progress->add(got);
      if (got < want) break;
    }
    return {from, nullptr};
  } catch (...) {
    return {from, std::current_exception()};
  }
}

// Reads [0, size) as readRange does, in one piece per core: a big snapshot
// costs mostly its fresh memory, and on some virtual machines the host
// backs a fresh page only when it is first written; two threads halve that
// wait. The text ends where the first piece ended early.
ReadRange readSpread(const ListFileReader& reader, char* data, std::size_t size, CancelToken cancel,
                     ReadProgress* progress) {
  constexpr std::size_t kBytesPerThread = std::size_t{32} << 20;
  constexpr std::size_t kAlign = std::size_t{2} << 20;  // each piece starts on a huge page
  const std::size_t pieces = partsFor(size, kBytesPerThread);
  const std::size_t piece = (size / pieces + kAlign - 1) / kAlign * kAlign;
  const auto endOf = [&](std::size_t p) { return std::min(size, piece * (p + 1)); };
  std::vector<ReadRange> ends(pieces, ReadRange{0, nullptr});
  inParallel(pieces, [&](std::size_t p) {
    ends[p] = readRange(reader, data, std::min(size, piece * p), endOf(p), cancel, progress);
  });
  for (std::size_t p = 0; p < pieces; ++p) {
    if (ends[p].error || ends[p].end < endOf(p)) return ends[p];
  }
  return {size, nullptr};
}

}  // namespace

PaddedText readWholeFile(const std::string& path, std::size_t spare, CancelToken cancel,
                         const std::function<void(std::string_view)>& beforeReading, FileEnv& env,
                         ReadProgress* progress) {
  OpeningOnly opening(env);
  ListFileReader reader;
  reader.open(path, cancel, opening);
  const std::uint64_t size = reader.size();
  if (platform::beyondMemoryCeiling(size + spare)) throw outOfMemory();
  if (progress != nullptr) progress->begin(size);
  env.beforeReading(path);
  if (beforeReading) {
    char head[kHeadSize];
    const std::size_t n = reader.readAt(0, head, sizeof head);
    beforeReading(std::string_view(head, n));
  }

  // A file that grows while it is read (or reports no size, as some system
  // files do) grows the buffer as it goes.
  std::size_t capacity = size == 0 ? 64 * 1024 : static_cast<std::size_t>(size);
  PaddedText text;
  try {
    text.reserve(capacity, spare);
    ReadRange read = readSpread(reader, text.data(), capacity, cancel, progress);
    for (;;) {
      if (read.error) std::rethrow_exception(read.error);
      if (cancel.requested()) throw EngineError::cancelled();
      text.resize(read.end);
      if (text.size() < capacity) break;  // the end came first
      // Probe for the end before growing, so an exact-size file is not copied.
      char probe;
      if (reader.readAt(text.size(), &probe, 1) == 0) break;
      capacity *= 2;
      text.reserve(capacity, spare);
      text.data()[text.size()] = probe;
      text.resize(text.size() + 1);
      read = readRange(reader, text.data(), text.size(), capacity, cancel, progress);
    }
  } catch (const std::bad_alloc&) {
    throw outOfMemory();
  }
  return text;
}

void writeWholeFile(const std::string& path, const char* data, std::size_t size, FileEnv& env) {
  ListFileWriter writer;
  writer.open(path, env);
  writer.write(data, size);
  writer.commit();
}

void writeReportFile(const std::string& path, std::string_view utf8Text, FileEnv& env) {
  static constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
  ListFileWriter writer;
  writer.open(path, env);
  if (!namesStream(path)) writer.write(kUtf8Mark, sizeof kUtf8Mark - 1);
  writer.write(utf8Text.data(), utf8Text.size());
  writer.commit();
}

bool tooBigToLoad(const std::string& path, std::uint64_t released) {
  const std::optional<std::uint64_t> size = platform::loadableFileSize(path);
  if (!size) return false;
  return platform::beyondMemoryCeiling(*size + LineSplitter::kSpare) ||
         !platform::loadFits(*size, platform::memoryRoom(), released);
}

}  // namespace tarvex
