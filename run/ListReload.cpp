#include "run/ListReload.h"

#include <utility>

#include "engine/base/EngineError.h"
#include "engine/files/ListFile.h"

namespace tarvex {

namespace {

// Loads one list from its file. A stop seen at any point of this list's load,
// including just after the engine finished reading, leaves it empty: the
// user stopped while this list was being read.
template <class List>
void loadList(List& list, const std::string& path, CancelToken cancel, FileEnv& env, ReadProgress* progress) {
  try {
    list.load(path, LineList::kMaxLines, cancel, env, progress);
    if (cancel.requested()) throw EngineError::cancelled();
  } catch (const EngineError& error) {
    if (error.kind() == EngineError::Kind::Cancelled) list.clear();
    throw;
  }
}

void letGo(HeldNumbers& held) {
  held.stream.close();
  held.lines = 0;
}

// The environment of a numbers load that replaces a held big file: passes
// every moment on, and lets go of the held file where the load lets go of
// the list it replaces, once the new file is open and known to fit.
class ReplacingHeldFile final : public FileEnv {
 public:
  ReplacingHeldFile(FileEnv& inner, HeldNumbers& held) : inner_(inner), held_(held) {}

  void beforeOpening(const std::string& path, CancelToken cancel) override { inner_.beforeOpening(path, cancel); }
  void beforeReading(const std::string& path) override {
    inner_.beforeReading(path);
    letGo(held_);
  }
  void beforeWriting(const std::string& target) override { inner_.beforeWriting(target); }
  void beforeReplacing(const std::string& target) override { inner_.beforeReplacing(target); }

 private:
  FileEnv& inner_;
  HeldNumbers& held_;
};

// Opens and counts a numbers file too big to load. A file that cannot be
// opened changes nothing; once it is open it replaces the numbers, and a
// count that fails leaves none. A stop at any point leaves none.
void holdBigFile(const std::string& path, LineList& numbers, HeldNumbers& held, CancelToken cancel,
                 FileEnv& env, const LoadReports& reports) {
  NumbersStream opened;
  try {
    opened.open(path, LineList::kMaxLines, cancel, env);
  } catch (const EngineError& error) {
    if (error.kind() == EngineError::Kind::Cancelled) {
      numbers.clear();
      letGo(held);
    }
    throw;
  }
  numbers.clear();
  held.stream = std::move(opened);
  held.lines = 0;
  try {
    if (reports.progress != nullptr) reports.progress->begin(held.stream.file().size());
    if (reports.countBegins) reports.countBegins(held.stream.file().size());
    const std::int64_t lines = held.stream.countLines(cancel, reports.progress);
    if (cancel.requested()) throw EngineError::cancelled();
    // The count stops at LineList::kMaxLines, so this cannot narrow.
    held.lines = static_cast<std::int32_t>(lines);
  } catch (...) {
    letGo(held);
    throw;
  }
}

}  // namespace

void reloadLists(const ListSources& sources, LineList& numbers, HeldNumbers held, HeldSegments segments,
                 CancelToken cancel, FileEnv& env, const LoadReports& reports) {
  if (fileExists(sources.numbersPath)) {
    if (held.tooBig && held.tooBig(sources.numbersPath)) {
      holdBigFile(sources.numbersPath, numbers, held, cancel, env, reports);
    } else if (held.stream.isOpen()) {
      ReplacingHeldFile replacing(env, held);
      try {
        loadList(numbers, sources.numbersPath, cancel, replacing, reports.progress);
      } catch (const EngineError& error) {
        // Stopped: no numbers at all, as for any load that is stopped.
        if (error.kind() == EngineError::Kind::Cancelled) letGo(held);
        throw;
      }
    } else {
      loadList(numbers, sources.numbersPath, cancel, env, reports.progress);
    }
    if (reports.numbersKnown) reports.numbersKnown(held.stream.isOpen() ? held.lines : numbers.count());
  }
  if (fileExists(sources.segmentPath)) {
    try {
      loadList(segments.fromFile, sources.segmentPath, cancel, env, reports.progress);
    } catch (const EngineError& error) {
      // Stopped while the segments were read: this start has none.
      if (error.kind() == EngineError::Kind::Cancelled) segments.list.clear();
      throw;
    }
  }
  if (cancel.requested()) throw EngineError::cancelled();
  // Rebuilt, never added to: what the editor held at an earlier start is
  // not in it any more.
  segments.list = segments.fromFile;
  if (!sources.editorLines.empty()) segments.list.addLines(sources.editorLines);
}

void reloadLists(const ListSources& sources, LineList& numbers, HeldSegments segments, CancelToken cancel,
                 FileEnv& env) {
  NumbersStream none;
  std::int32_t noLines = 0;
  reloadLists(sources, numbers, HeldNumbers{none, noLines, {}}, segments, cancel, env);
}

bool isCancellation(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const EngineError& e) {
    return e.kind() == EngineError::Kind::Cancelled;
  } catch (...) {
    return false;
  }
}

}  // namespace tarvex
