#pragma once
// splitNumbers: the streaming run (StreamRun.h) with its kept numbers
// sorted into one file per place or carrier (SplitSink.h) instead of one
// output file. Without a segment set every line is kept (trimmed, as a run
// keeps it; a blank line is an empty entry under 未知归属地), and `exclude`
// changes nothing; with one, the kept numbers are those of streamFilter for
// the same set and mode, and `unique` writes each once, at its first place.
//
// ProcessedCount and a stop have streamFilter's meaning: after a stop every
// file holds exactly its kept numbers among the first ProcessedCount lines.
// The files are then saved as a group, or none (SplitSink.h); `abandon`
// seen at any point gives up the whole split (EngineError::cancelled()).
// Memory: the stream's pieces and the split's bounded buffers, whatever the
// file's size or the number of files; with `unique`, also every distinct
// kept number.
//
// Threads and errors: as streamFilter's, plus SplitSink's. The folder is
// made and tried before anything is read.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/files/NumbersStream.h"
#include "engine/filter/StreamRun.h"
#include "engine/lists/SegmentSet.h"
#include "engine/split/SplitNames.h"
#include "engine/split/SplitSink.h"

namespace tarvex {

struct SplitOutput {
  std::string folder;
  SplitFields fields;
  const SegmentAtlas* atlas = nullptr;
  SplitLimits limits;
  CancelToken abandon = CancelToken::never();
};

struct SplitTotals {
  std::int64_t lines = 0;  // examined (ProcessedCount at the end)
  std::int64_t kept = 0;   // written to the files
  std::int32_t files = 0;  // written
  bool stopped = false;    // ended by stopRequested before the file's end
};

// `segments` null: no segment choice, every line kept.
SplitTotals splitNumbers(NumbersStream& numbers, const SegmentSet* segments, const SplitOutput& output,
                         std::atomic<std::int32_t>& processedCount, CancelToken stopRequested,
                         const StreamSplit& split = {}, const FilterMode& mode = {},
                         FileEnv& env = FileEnv::standard(), std::atomic<std::uint64_t>* bytesDone = nullptr);

}  // namespace tarvex
