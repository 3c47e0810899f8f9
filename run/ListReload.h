#pragma once
// The start sequence's list reloading: the numbers and the segments are each
// reloaded from their file only when a file exists there (otherwise the list
// keeps what it held), then the editor's lines join the segments. No Qt.
//
// Errors: an EngineError from a load ends the reloading at once; when the
// numbers file fails the segments are untouched, when the segment file fails
// the numbers already hold the new file.
//
// Stopping: `cancel` may be requested from any thread. The load in progress
// then gives up, the list it was loading is left empty, the other keeps what
// it holds, and EngineError kind Cancelled is thrown.
//
// Threads: runs on whichever thread loads; the two lists belong to it until
// it returns.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/CancelToken.h"
#include "engine/LineList.h"
#include "engine/SegmentSet.h"

namespace tarvex {

enum class ListKind { Numbers, Segments };

struct ListSources {
  std::string numbersPath;  // 8-bit paths; "" names no file
  std::string segmentPath;
  std::vector<std::string> editorLines;
};

// Called on the loading thread just before a list is loaded from its file,
// with the reload's cancel token. Tests hold a load there.
using BeforeLoad = std::function<void(ListKind, CancelToken cancel)>;

void reloadLists(const ListSources& sources, LineList& numbers, SegmentSet& segments,
                 CancelToken cancel = CancelToken::never(), const BeforeLoad& beforeLoad = {});

// True when the exception is an EngineError of kind Cancelled.
bool isCancellation(const std::exception_ptr& error);

}  // namespace tarvex
