#pragma once
// The start sequence's list reloading: the numbers are reloaded from their
// file only when a file exists there (otherwise the list keeps what it
// held). The segments of a start are those of the segment file loaded at
// this start or, when none loads, those of the last segment file that did
// (none if none ever did), and then the editor's current lines: nothing
// else carries over from an earlier start, so segments the editor held
// then never run again once they are gone from it. No Qt.
//
// Big-file mode: a numbers file too big to load (HeldNumbers::tooBig) is
// held open in HeldNumbers::stream instead, and its lines are counted in one
// pass over it; NumberList is released once that file is open. A file that
// fits lets go of a held file once it is open and known to fit. So the
// numbers of a run are the held file when one is open, NumberList otherwise.
//
// Errors: an EngineError from a load ends the reloading at once; when the
// numbers file fails to open the numbers and the segments are untouched,
// when the segment file fails the numbers already hold the new file and the
// segments (both sets) are untouched.
//
// Stopping: `cancel` may be requested from any thread. The load or count in
// progress then gives up, the list it was loading is left empty (for a big
// numbers file: no file held and NumberList empty), the other keeps what it
// holds, and EngineError kind Cancelled is thrown.
//
// Threads: runs on whichever thread loads; the lists and the held file
// belong to it until it returns.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/lists/LineList.h"
#include "engine/files/NumbersStream.h"
#include "engine/base/ReadProgress.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

struct ListSources {
  std::string numbersPath;  // 8-bit paths; "" names no file
  std::string segmentPath;
  std::vector<std::string> editorLines;
};

// The segments of a start and where they come from: `fromFile` holds the
// last segment file that loaded, `list` is SegmentList, rebuilt from it and
// the editor's lines at each start. A stop during the segment file's load
// leaves both empty.
struct HeldSegments {
  SegmentSet& fromFile;
  SegmentSet& list;
};

// The numbers file of big-file mode and what reloading it needs.
struct HeldNumbers {
  NumbersStream& stream;  // open while the numbers are streamed
  std::int32_t& lines;    // its lines as counted; 0 when none is held
  // Whether a numbers file is too big to load (engine's tooBigToLoad).
  std::function<bool(const std::string&)> tooBig;
};

// What the loads tell as they go, on the loading thread.
struct LoadReports {
  // The file being read or counted and how far: the numbers file's, then
  // the segment file's.
  ReadProgress* progress = nullptr;
  // A big numbers file's count begins: its size in bytes.
  std::function<void(std::uint64_t fileBytes)> countBegins;
  // The numbers file of this start is loaded or counted: its lines.
  std::function<void(std::int32_t numbers)> numbersKnown;
};

// `env` is told of each load's moments (FileEnv.h); tests hold a load there.
void reloadLists(const ListSources& sources, LineList& numbers, HeldNumbers held, HeldSegments segments,
                 CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard(),
                 const LoadReports& reports = {});
// Never streams: a numbers file too big to load is refused as the load
// refuses it ("Out of memory").
void reloadLists(const ListSources& sources, LineList& numbers, HeldSegments segments,
                 CancelToken cancel = CancelToken::never(), FileEnv& env = FileEnv::standard());

// True when the exception is an EngineError of kind Cancelled.
bool isCancellation(const std::exception_ptr& error);

}  // namespace tarvex
