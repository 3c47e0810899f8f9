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
#include <string>
#include <vector>

#include "engine/CancelToken.h"
#include "engine/FileEnv.h"
#include "engine/LineList.h"
#include "engine/SegmentSet.h"

namespace tarvex {

struct ListSources {
  std::string numbersPath;  // 8-bit paths; "" names no file
  std::string segmentPath;
  std::vector<std::string> editorLines;
};

// `env` is told of each load's moments (FileEnv.h); tests hold a load there.
void reloadLists(const ListSources& sources, LineList& numbers, SegmentSet& segments,
                 CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard());

// True when the exception is an EngineError of kind Cancelled.
bool isCancellation(const std::exception_ptr& error);

}  // namespace tarvex
