#pragma once
// streamFilter: the filter run over a NumbersStream, with memory that does
// not grow with the file. The file is cut into pieces of a few MiB; each
// worker reads a piece of its own into a buffer it reuses, finds the lines
// that start in it (reading on past its end for the last one), filters them
// as runFilter does (LineFilter) and hands its kept numbers over; the kept
// numbers of the pieces are written in file order to the save's temporary
// file (ListFileWriter), which replaces the output once the run has ended,
// finished or stopped, as runFilter's save does. Output bytes equal
// runFilter's for the same lists and mode.
//
// ProcessedCount has runFilter's meaning: it only grows, and after a stop
// the output holds exactly the kept numbers among the first ProcessedCount
// lines. Memory: a buffer per worker and a few pieces' kept numbers,
// whatever the file's size (a line longer than a piece is held whole); with
// `unique`, also every distinct kept number.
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
#include "engine/filter/FilterRun.h"
#include "engine/files/NumbersStream.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

// How a streaming run splits its work; the defaults suit every real run,
// the tests choose tiny pieces to put a boundary everywhere.
struct StreamSplit {
  static constexpr std::size_t kDefaultPieceBytes = std::size_t{1} << 20;
  unsigned threads = 0;  // 0: one per core
  std::size_t pieceBytes = kDefaultPieceBytes;
  // Called on a worker with a piece's number once it has claimed the piece,
  // before reading it: where a test stops a run or changes the file.
  std::function<void(std::int64_t piece)> pieceClaimed;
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
