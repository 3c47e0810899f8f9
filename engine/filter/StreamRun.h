#pragma once
// streamFilter: the filter run over a NumbersStream (the command line's way,
// and the window's for a file too big to load), with memory that does not
// grow with the file. The ordered run (OrderedRun.h) reads the file in
// pieces on every core (FilePieces.h) and its kept numbers go, in file
// order, straight into the save's temporary file (ListFileWriter), which
// replaces the output once the run has ended, finished or stopped, as
// runFilter's save does. Output bytes equal runFilter's for the same lists.
//
// ProcessedCount has runFilter's meaning: it only grows, and after a stop
// the output holds exactly the kept numbers among the first ProcessedCount
// lines. Memory: two pieces per worker and their kept numbers, whatever the
// file's size (a line longer than a piece is held whole); with `unique`,
// also every distinct kept number.
//
// Threads: called on the worker; processedCount, bytesDone and the flag
// behind stopRequested are shared as runFilter's are. Throws EngineError: an
// empty segment set ("List index out of bounds (0)") before anything is
// read, the save's open errors before anything is read, "Too many lines" past
// the stream's maxLines, "Cannot open file %s" for a failed read, "Stream
// write error" and "Out of memory". On any error the output is untouched.
// An output that is the numbers file itself is written as any other; the
// stream is closed before the new content takes the file's place (Windows
// replaces no file its own reader holds), so it cannot be streamed again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/CancelToken.h"
#include "engine/base/FileEnv.h"
#include "engine/files/NumbersStream.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/OrderedRun.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

// What a run keeps beyond the plain rule (the command line's --exclude,
// --unique, --national, --column and --normalize): the numbers whose prefix
// is not in the set; each kept line once, at its first place (equal bytes
// as written); the number found in the form (NumberForm.h), a column's
// header written first.
struct FilterMode {
  FilterMode(bool excluding = false, bool once = false, NumberForm numberForm = {})
      : exclude(excluding), unique(once), form(numberForm) {}
  bool exclude;
  bool unique;
  NumberForm form;
};

struct StreamSplit : RunSplit {
  // Called with each stretch of kept numbers just written to the output, in
  // file order, one call at a time: how a caller counts what the run kept
  // without reading the output back. It may throw to fail the run.
  std::function<void(const KeptLines& written)> keptWritten;
};

// What a streaming run did.
struct StreamTotals {
  std::int64_t lines = 0;  // examined (ProcessedCount at the end)
  std::int64_t kept = 0;   // written to the output
  bool stopped = false;    // ended by stopRequested before the file's end
};

StreamTotals streamFilter(NumbersStream& numbers, const SegmentSet& segments,
                          const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
                          CancelToken stopRequested, const StreamSplit& split = {},
                          const FilterMode& mode = {}, FileEnv& env = FileEnv::standard(),
                          std::atomic<std::uint64_t>* bytesDone = nullptr);

}  // namespace tarvex
