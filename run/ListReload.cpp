#include "run/ListReload.h"

#include "engine/EngineError.h"
#include "engine/ListFile.h"

namespace tarvex {

namespace {

// Loads one list from its file. A stop seen at any point of this list's load,
// including just after the engine finished reading, leaves it empty: the
// user stopped while this list was being read.
template <class List>
void loadList(List& list, const std::string& path, CancelToken cancel, FileEnv& env) {
  try {
    list.load(path, LineList::kMaxLines, cancel, env);
    if (cancel.requested()) throw EngineError::cancelled();
  } catch (const EngineError& error) {
    if (error.kind() == EngineError::Kind::Cancelled) list.clear();
    throw;
  }
}

}  // namespace

void reloadLists(const ListSources& sources, LineList& numbers, SegmentSet& segments,
                 CancelToken cancel, FileEnv& env) {
  if (fileExists(sources.numbersPath)) {
    loadList(numbers, sources.numbersPath, cancel, env);
  }
  if (fileExists(sources.segmentPath)) {
    loadList(segments, sources.segmentPath, cancel, env);
  }
  if (cancel.requested()) throw EngineError::cancelled();
  if (!sources.editorLines.empty()) segments.addLines(sources.editorLines);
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
