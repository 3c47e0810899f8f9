#pragma once
// OrderedRun: the one filter run of the engine. A text, cut into pieces by a
// source (a list loaded in memory, ListPieces.h; a file read as it goes,
// FilePieces.h), is filtered on every core, piece by piece (LineScan.h), and
// each piece's kept lines are handed to an output sink in file order, so the
// result is the one of a single thread walking the lines.
//
// ProcessedCount: the lines of the pieces handed to the sink plus the
// progress of the oldest piece not yet handed over (the head). It only
// grows, and after a stop the sink holds exactly the kept numbers among the
// first ProcessedCount lines. The run ends at the piece where the text ends
// (a NUL, the end of the file: pieces read beyond it are dropped), at the
// piece a stop ended part way, or at the first failure.
//
// Memory: the pieces in flight (two per worker) and their kept lines; the
// workers run at most that far ahead of the head.
//
// Threads: runInOrder is called on one thread and returns once every worker
// it started has returned. processedCount and the flag behind stopRequested
// are shared with other threads as FilterRun.h says. The sink is called one
// piece at a time, by whichever worker finds the head finished. Throws what
// a worker or the sink threw first (EngineError, std::bad_alloc), after
// every worker has stopped; "Too many lines" past maxLines.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/CancelToken.h"
#include "engine/filter/LineScan.h"
#include "engine/lists/KeptLines.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex {

// One worker's view of the pieces.
class PieceReader {
 public:
  virtual ~PieceReader() = default;
  // The lines of piece `index` (its range starts index * pieceBytes into
  // the text): false when the text ends before the piece has any.
  virtual bool read(std::int64_t index, ScanText& text) = 0;
  // The scan needs the bytes past text.limit (ScanEnd::NeedMore): reads on.
  // The text may move; its positions stay.
  virtual void readMore(ScanText& text) = 0;
};

class PieceSource {
 public:
  virtual ~PieceSource() = default;
  virtual std::unique_ptr<PieceReader> reader(std::size_t pieceBytes) const = 0;
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // The kept lines of a piece, on the worker that scanned it, before the
  // piece waits for its turn: where a sink does the work on each line that
  // needs no order, on every core. Called for several pieces at once (each
  // with its own lines), and for pieces a stop or a failure then drops.
  virtual void prepare(const KeptLines& /*kept*/) {}
  // The kept lines of the next piece, in file order.
  virtual void write(const KeptLines& kept) = 0;
};

struct RunSplit {
  // Small enough for a worker's piece to stay in its core's cache.
  static constexpr std::size_t kDefaultPieceBytes = std::size_t{256} << 10;
  unsigned threads = 0;  // 0: one per core
  std::size_t pieceBytes = kDefaultPieceBytes;
  // Called on a worker with a piece's number once it has claimed it, before
  // reading it: where a test stops a run or changes the file.
  std::function<void(std::int64_t piece)> pieceClaimed;
  // The scan kernel (LineScan.h); null: the best this CPU has. Tests run
  // every kernel.
  const ScanKernel* kernel = nullptr;
  // Whether the sink, or anything after it, reads the numbers a form run's
  // kept lines were compared by (KeptLines::forEachNumber): false spares
  // the run their second buffer.
  bool numbersRead = true;
};

struct RunLines {
  std::int64_t lines = 0;   // examined: ProcessedCount at the end
  bool reachedEnd = false;  // the text's end, not a stop, ended the run
};

// `path` names the text in "Too many lines". `form` (NumberForm.h), when
// given and not plain, is how each line's number is found; its header, when
// it has one, is the text's first line: examined, never scanned nor kept
// (the caller writes it).
RunLines runInOrder(const PieceSource& source, const SegmentSet& segments, bool exclude, OutputSink& sink,
                    std::atomic<std::int32_t>& processedCount, CancelToken stopRequested, const RunSplit& split,
                    std::int64_t maxLines, const std::string& path, const FormStart* form = nullptr);

// Where the first line starting after `from` begins: past the first line
// end at or after `from` (past the LF of a CR LF). Looks at text[from,
// searchEnd) and, for a CR LF, at the byte after the CR (which must have
// been read). Returns kNoLineStart when no line ends there, `textEnds` set
// when a NUL came first.
inline constexpr std::size_t kNoLineStart = static_cast<std::size_t>(-1);
std::size_t lineStartAfter(const char* text, std::size_t from, std::size_t searchEnd, bool& textEnds);

}  // namespace tarvex
