#include "engine/filter/OrderedRun.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/EngineError.h"
#include "engine/base/Parallel.h"
#include "engine/filter/DigitPrefixTable.h"
#include "engine/filter/SegmentLookup.h"

namespace tarvex {

namespace {

// Bytes of a piece between two reports of its progress: often enough for a
// once-a-second display and a prompt stop, rare enough to cost nothing.
constexpr std::size_t kReportBytes = std::size_t{64} << 10;

// The pieces in flight and the order they go to the sink in. The lock
// guards the slots' states and the counters; the sink is called by one
// thread at a time (the one that found the head finished), outside the lock.
class Pieces {
 public:
  struct Piece {
    std::int64_t index = 0;
    KeptLines* kept = nullptr;
  };

  Pieces(std::size_t slots, OutputSink& sink, std::int64_t maxLines, const std::string& path,
         std::atomic<std::int32_t>& processedCount)
      : slots_(slots), sink_(sink), maxLines_(maxLines), path_(path), processedCount_(processedCount) {
    for (Slot& slot : slots_) slot.kept = std::make_unique<KeptLines>();
  }

  // The next piece in file order; false once the run is ending. Waits while
  // it would be too far ahead of the head.
  bool claim(Piece& piece, CancelToken stopRequested) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (ending_ || stopRequested.requested()) return false;
      if (static_cast<std::size_t>(next_ - head_) < slots_.size()) break;
      moved_.wait(lock);
    }
    piece.index = next_++;
    Slot& slot = slotOf(piece.index);
    slot.state = Slot::Working;
    slot.last = false;
    slot.done.store(0, std::memory_order_relaxed);
    slot.kept->clear();
    piece.kept = slot.kept.get();
    return true;
  }

  void progress(const Piece& piece, std::int64_t done) {
    slotOf(piece.index).done.store(done, std::memory_order_relaxed);
    const std::lock_guard lock(mutex_);
    if (piece.index == head_) publishLocked();
  }

  // The piece is over: `done` lines examined; `whole` when that is all of
  // its lines (not a stop), `last` when the text ends with it.
  void finish(const Piece& piece, std::int64_t done, bool whole, bool last) {
    std::unique_lock lock(mutex_);
    Slot& slot = slotOf(piece.index);
    slot.done.store(done, std::memory_order_relaxed);
    slot.state = whole ? Slot::Whole : Slot::Partial;
    slot.last = last;
    if (!whole || last) {
      ending_ = true;
      endPiece_ = std::min(endPiece_, piece.index);
    }
    moved_.notify_all();
    if (writing_) return;
    writing_ = true;
    // Hands every finished piece at the head to the sink, in file order, up
    // to the piece that ended the run.
    while (head_ < next_ && head_ <= endPiece_) {
      Slot& h = slotOf(head_);
      if (h.state == Slot::Working) break;
      const std::int64_t lines = h.done.load(std::memory_order_relaxed);
      if (writtenLines_ + lines > maxLines_) {
        writing_ = false;
        ending_ = true;
        moved_.notify_all();
        throw EngineError::tooManyLines(path_, maxLines_);
      }
      const bool partial = h.state == Slot::Partial;
      const bool lastPiece = h.last;
      lock.unlock();
      try {
        sink_.write(*h.kept);
      } catch (...) {
        lock.lock();
        writing_ = false;
        ending_ = true;
        moved_.notify_all();
        throw;
      }
      lock.lock();
      writtenLines_ += lines;
      h.state = Slot::Free;
      h.done.store(0, std::memory_order_relaxed);
      ++head_;
      publishLocked();
      moved_.notify_all();
      if (lastPiece && !partial) reachedEnd_ = true;
      if (partial || head_ > endPiece_) {
        ending_ = true;
        endPiece_ = std::min(endPiece_, head_ - 1);
        break;
      }
    }
    writing_ = false;
    moved_.notify_all();
  }

  void abandon() {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    moved_.notify_all();
  }

  std::int64_t writtenLines() const { return writtenLines_; }
  bool reachedEnd() const { return reachedEnd_; }

 private:
  struct Slot {
    enum State { Free, Working, Whole, Partial } state = Free;
    bool last = false;  // the text ends with it
    std::atomic<std::int64_t> done{0};
    std::unique_ptr<KeptLines> kept;
  };
  Slot& slotOf(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  void publishLocked() {
    std::int64_t count = writtenLines_;
    // A piece past the one that ended the run is never written: counting
    // its lines would show more than the run's final count.
    if (head_ < next_ && head_ <= endPiece_ && slotOf(head_).state == Slot::Working)
      count += slotOf(head_).done.load(std::memory_order_relaxed);
    processedCount_.store(static_cast<std::int32_t>(std::min(count, maxLines_)), std::memory_order_relaxed);
  }

  std::vector<Slot> slots_;
  OutputSink& sink_;
  const std::int64_t maxLines_;
  const std::string& path_;
  std::atomic<std::int32_t>& processedCount_;

  std::mutex mutex_;
  std::condition_variable moved_;
  std::int64_t next_ = 0;  // the next piece to hand out
  std::int64_t head_ = 0;  // the oldest piece not yet written
  std::int64_t endPiece_ = std::numeric_limits<std::int64_t>::max();  // no piece after it is written
  std::int64_t writtenLines_ = 0;
  bool ending_ = false;
  bool writing_ = false;
  bool reachedEnd_ = false;
};

// One worker: claims pieces, reads them, scans them in steps of
// kReportBytes, and hands each over finished.
// Moves the first piece's text past the header line, reading on while the
// line goes on past what was read; false when the text ends with it.
bool skipHeader(PieceReader& reader, ScanText& text) {
  for (;;) {
    bool textEnds = false;
    const std::size_t next = lineStartAfter(text.text, text.pos, text.limit, textEnds);
    // A CR read last may be the first half of a CR LF.
    const bool unsure = next == text.limit && text.text[text.limit - 1] == '\r';
    if (next != kNoLineStart && !(unsure && !text.limitEndsText)) {
      text.pos = next;
      return true;
    }
    if (textEnds || text.limitEndsText) {
      text.pos = text.limit;
      return false;
    }
    reader.readMore(text);
  }
}

void work(Pieces& pieces, PieceReader& reader, const ScanRules& rules, SegmentLookup& lookup,
          CancelToken stopRequested, const RunSplit& split, OutputSink& sink, bool header) {
  const ScanFunction scan = (split.kernel != nullptr ? *split.kernel : bestScanKernel()).scan;
  Pieces::Piece piece;
  ScanText text;
  while (pieces.claim(piece, stopRequested)) {
    if (split.pieceClaimed) split.pieceClaimed(piece.index);
    if (!reader.read(piece.index, text)) {
      pieces.finish(piece, 0, true, true);
      return;
    }
    const std::size_t pieceEnd = text.end;
    std::int64_t done = 0;
    bool whole = true;
    bool last = false;
    if (header && piece.index == 0) {
      // Examined as the first line, compared with nothing.
      done = 1;
      if (!skipHeader(reader, text)) {
        sink.prepare(*piece.kept);
        pieces.finish(piece, done, true, true);
        return;
      }
    }
    for (;;) {
      text.end = std::min(pieceEnd, text.pos + kReportBytes);
      const ScanResult result = scan(text, rules, lookup, *piece.kept, stopRequested);
      done += result.lines;
      text.pos = result.pos;
      if (result.end == ScanEnd::Stopped) {
        whole = false;
        break;
      }
      if (result.end == ScanEnd::TextEnd) {
        last = true;
        break;
      }
      if (result.end == ScanEnd::NeedMore) {
        reader.readMore(text);
        continue;
      }
      if (text.pos >= pieceEnd) {
        // The text ending right at the piece's end (or in its last line)
        // ends the run here, not at the next claim, which a stop arriving
        // meanwhile would refuse: a run that examined every line reached
        // the end.
        if (text.limitEndsText && text.pos >= text.limit) last = true;
        break;
      }
      pieces.progress(piece, done);
    }
    sink.prepare(*piece.kept);
    pieces.finish(piece, done, whole, last);
    if (!whole || last) return;
  }
}

}  // namespace

std::size_t lineStartAfter(const char* text, std::size_t from, std::size_t searchEnd, bool& textEnds) {
  textEnds = false;
  for (std::size_t p = from; p < searchEnd; ++p) {
    const char c = text[p];
    if (c == '\n') return p + 1;
    if (c == '\r') return text[p + 1] == '\n' ? p + 2 : p + 1;
    if (c == '\0') {
      textEnds = true;
      return kNoLineStart;
    }
  }
  return kNoLineStart;
}

RunLines runInOrder(const PieceSource& source, const SegmentSet& segments, bool exclude, OutputSink& sink,
                    std::atomic<std::int32_t>& processedCount, CancelToken stopRequested, const RunSplit& split,
                    std::int64_t maxLines, const std::string& path, const FormStart* form) {
  processedCount.store(0, std::memory_order_relaxed);
  const std::size_t prefixLength = segments.prefixLength();
  const unsigned threads = std::max(1u, split.threads != 0 ? split.threads : std::thread::hardware_concurrency());
  const std::size_t pieceBytes = std::max<std::size_t>(1, split.pieceBytes);
  // The exact bitmap is read by every worker; answers remembered from the
  // binary search go into a table of each worker's own, read by its scan
  // without any lock.
  DigitPrefixTable shared(segments, prefixLength);
  Pieces pieces(2 * static_cast<std::size_t>(threads), sink, maxLines, path, processedCount);

  std::mutex failureMutex;
  std::exception_ptr failure;
  inParallel(threads, [&](std::size_t) {
    try {
      std::unique_ptr<SegmentLookup> lookup =
          shared.exact() || shared.digits() == 0 ? std::make_unique<SegmentLookup>(segments, shared)
                                                  : std::make_unique<SegmentLookup>(segments, prefixLength);
      ScanRules rules = ScanRules::of(*lookup, prefixLength, exclude, form != nullptr ? &form->form : nullptr);
      rules.formNumbers = split.numbersRead;
      const std::unique_ptr<PieceReader> reader = source.reader(pieceBytes);
      work(pieces, *reader, rules, *lookup, stopRequested, split, sink, form != nullptr && form->header);
    } catch (...) {
      {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      pieces.abandon();
    }
  });
  if (failure) std::rethrow_exception(failure);
  RunLines result;
  result.lines = pieces.writtenLines();
  result.reachedEnd = pieces.reachedEnd();
  processedCount.store(static_cast<std::int32_t>(std::min(result.lines, maxLines)), std::memory_order_relaxed);
  return result;
}

}  // namespace tarvex
