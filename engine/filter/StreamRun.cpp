#include "engine/filter/StreamRun.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "engine/filter/DigitPrefixTable.h"
#include "engine/lists/DistinctLines.h"
#include "engine/base/EngineError.h"
#include "engine/base/HugeBuffer.h"
#include "engine/lists/KeptLines.h"
#include "engine/filter/LineFilter.h"
#include "engine/text/LineSplitter.h"
#include "engine/files/ListFileWriter.h"
#include "engine/base/Parallel.h"
#include "engine/filter/SegmentLookup.h"

namespace tarvex {

namespace {

// Lines between two progress reports, as in runFilter.
constexpr std::int32_t kReportLines = 4096;
// How far a piece first reads past its end for its last line; a longer
// line is read on in doubling steps.
constexpr std::size_t kFirstTail = std::size_t{4} << 10;
// Kept numbers of the pieces in flight, all told.
constexpr std::size_t kOutputBytes = std::size_t{16} << 20;

// The first CR or LF in text[from, to), or `to`.
std::size_t findBreak(const char* text, std::size_t from, std::size_t to) {
  for (std::size_t p = from; p < to; ++p) {
    if (text[p] == '\r' || text[p] == '\n') return p;
  }
  return to;
}

// One piece of the file read into a buffer, with the bytes its lines need.
// Buffer index i is file offset base + i; the piece's own range is
// [ownBegin, ownEnd) in buffer indexes; its lines are those starting there.
struct PieceText {
  std::size_t firstLine = 0;  // where its first line starts (== end: none)
  std::size_t end = 0;        // lines starting here or later are not its own
  bool textEnds = false;      // the text ends at `end` (file end or a NUL)
};

class PieceReader {
 public:
  PieceReader(const NumbersStream& numbers, std::size_t pieceBytes)
      : numbers_(numbers), pieceBytes_(pieceBytes) {}

  const char* text() const { return buffer_.data(); }

  // Reads piece `index` (its range starts pieceBytes * index after the text's
  // beginning); `bytesDone` grows by the bytes of its range it found.
  PieceText read(std::int64_t index, std::atomic<std::uint64_t>* bytesDone) {
    const std::uint64_t begin = numbers_.textBegin() + static_cast<std::uint64_t>(index) * pieceBytes_;
    // The byte before the range says whether a line starts right at it.
    const std::size_t back = index == 0 ? 0 : 1;
    const std::uint64_t base = begin - back;
    const std::size_t ownEnd = back + pieceBytes_;
    std::size_t want = ownEnd + kFirstTail;
    std::size_t got = 0;
    bool atEnd = false;
    std::size_t nul = 0;
    bool hasNul = false;
    std::size_t searched = back;  // bytes before this are known to hold no NUL
    for (;;) {
      reserve(want);
      const std::size_t n = numbers_.file().readAt(base + got, buffer_.data() + got, want - got);
      got += n;
      atEnd = got < want;
      if (got > searched) {
        if (const void* z = std::memchr(buffer_.data() + searched, '\0', got - searched)) {
          nul = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
          hasNul = true;
        }
        searched = got;
      }
      if (hasNul || atEnd) break;
      // The last line of the range must end inside what was read, with the
      // byte after its end read too (a CR may be half of a CR LF).
      if (findBreak(buffer_.data(), std::max(back, ownEnd - 1), got - 1) < got - 1) break;
      want *= 2;
    }
    if (bytesDone != nullptr && got > back) {
      bytesDone->fetch_add(std::min(got, ownEnd) - back, std::memory_order_relaxed);
    }

    PieceText piece;
    std::size_t size = hasNul ? nul : got;
    piece.textEnds = hasNul || atEnd;
    char* text = buffer_.data();
    if (piece.textEnds) {
      // As LineSplitter::normalize: a last line without an end gets one.
      if (size > back && text[size - 1] != '\n' && text[size - 1] != '\r') text[size++] = '\n';
    }
    // The scanners read whole blocks: nothing but zeros past what is used.
    std::memset(text + size, 0, LineSplitter::kPadding);
    const std::size_t textSize = size;
    piece.end = std::min(ownEnd, textSize);
    // The first line starts after the first break from the byte before the
    // range on: an LF there ends a line or a CR LF, either way the line
    // after it starts at the range.
    if (back == 0) {
      piece.firstLine = 0;
    } else {
      const std::size_t b = findBreak(text, 0, textSize);
      piece.firstLine = std::min(piece.end, b == textSize ? textSize : nextLineStart(text, textSize, b));
    }
    // Lines starting in the range may run on to the text's end, not past it.
    if (piece.textEnds && piece.end < textSize) piece.textEnds = false;
    return piece;
  }

 private:
  void reserve(std::size_t bytes) {
    // One more for the end a last line may get.
    const std::size_t needed = bytes + 1 + LineSplitter::kPadding;
    if (needed > buffer_.capacity()) buffer_.reserve(needed);
  }

  const NumbersStream& numbers_;
  const std::size_t pieceBytes_;
  HugeBuffer buffer_;
};

// The pieces of one run, handed to the workers in file order and written to
// the output in file order, as RunChunks does for a list in memory: a piece
// finished while every earlier one is written goes out at once; any other
// waits in its slot. ProcessedCount is the written lines plus the progress
// of the oldest unfinished piece (the head), so after a stop the output is
// exactly the kept numbers among the first ProcessedCount lines. The lock
// guards the slots and the counters; the output is written by one thread at
// a time (the one that found the head finished) outside the lock.
class StreamPieces {
 public:
  struct Piece {
    std::int64_t index = 0;
    KeptLines* out = nullptr;
  };

  StreamPieces(std::size_t slots, ListFileWriter& writer, DistinctLines* distinct,
               const std::function<void(const KeptLines&)>& written, std::int64_t maxLines,
               const std::string& path, std::atomic<std::int32_t>& processedCount)
      : slots_(slots), writer_(writer), distinct_(distinct), written_(written), maxLines_(maxLines), path_(path),
        processedCount_(processedCount) {
    for (Slot& slot : slots_) slot.out = std::make_unique<KeptLines>();
  }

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
    slot.out->clear();
    piece.out = slot.out.get();
    return true;
  }

  void progress(const Piece& piece, std::int32_t done) {
    slotOf(piece.index).done.store(done, std::memory_order_relaxed);
    const std::lock_guard lock(mutex_);
    if (piece.index == head_) publishLocked();
  }

  // The piece is over: `done` lines examined; `whole` when that is all of
  // its lines, `last` when the text ends with it.
  void finish(const Piece& piece, std::int32_t done, bool whole, bool last) {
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
    // Writes every finished piece at the head, in file order, then the
    // piece a stop or the text's end ended the run with.
    while (head_ < next_ && head_ <= endPiece_) {
      Slot& h = slotOf(head_);
      if (h.state == Slot::Working) break;
      const std::int32_t lines = h.done.load(std::memory_order_relaxed);
      if (writtenLines_ + lines > maxLines_) {
        writing_ = false;
        moved_.notify_all();
        throw EngineError::tooManyLines(path_, maxLines_);
      }
      const bool partial = h.state == Slot::Partial;
      const bool last = h.last;
      lock.unlock();
      write(*h.out);
      lock.lock();
      writtenLines_ += lines;
      h.state = Slot::Free;
      h.done.store(0, std::memory_order_relaxed);
      ++head_;
      publishLocked();
      moved_.notify_all();
      if (last && !partial) reachedEnd_ = true;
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
  std::int64_t keptCount() const { return kept_; }
  // The piece the text ends with was written whole.
  bool reachedEnd() const { return reachedEnd_; }

 private:
  struct Slot {
    enum State { Free, Working, Whole, Partial } state = Free;
    bool last = false;  // the text ends with it
    std::atomic<std::int32_t> done{0};
    std::unique_ptr<KeptLines> out;
  };
  Slot& slotOf(std::int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

  void publishLocked() {
    std::int64_t count = writtenLines_;
    if (head_ < next_ && slotOf(head_).state == Slot::Working) count += slotOf(head_).done.load(std::memory_order_relaxed);
    processedCount_.store(static_cast<std::int32_t>(std::min(count, maxLines_)), std::memory_order_relaxed);
  }

  void write(const KeptLines& out) {
    const KeptLines* kept = &out;
    if (distinct_ != nullptr) {
      news_.clear();
      distinct_->keepNew(out, news_);
      kept = &news_;
    }
    writer_.write(kept->bytes().data(), kept->bytes().size());
    kept_ += kept->count();
    if (written_) written_(*kept);
  }

  std::vector<Slot> slots_;
  ListFileWriter& writer_;
  DistinctLines* const distinct_;
  const std::function<void(const KeptLines&)>& written_;
  const std::int64_t maxLines_;
  const std::string& path_;
  std::atomic<std::int32_t>& processedCount_;
  KeptLines news_;  // the writing thread's

  std::mutex mutex_;
  std::condition_variable moved_;
  std::int64_t next_ = 0;  // the next piece to hand out
  std::int64_t head_ = 0;  // the oldest piece not yet written
  std::int64_t endPiece_ = std::numeric_limits<std::int64_t>::max();  // no piece after it is written
  std::int64_t writtenLines_ = 0;
  std::int64_t kept_ = 0;
  bool ending_ = false;
  bool writing_ = false;
  bool reachedEnd_ = false;
};

}  // namespace

StreamTotals streamFilter(NumbersStream& numbers, const SegmentSet& segments,
                          const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
                          CancelToken stopRequested, const StreamSplit& split, const FilterMode& mode,
                          FileEnv& env, std::atomic<std::uint64_t>* bytesDone) try {
  processedCount.store(0, std::memory_order_relaxed);
  const std::size_t prefixLength = segments.prefixLength();
  ListFileWriter writer;
  writer.open(outputPath, env, &numbers.file());
  const bool overItsInput = numbers.file().isSameFile(outputPath);

  const unsigned threads = std::max(1u, split.threads != 0 ? split.threads : std::thread::hardware_concurrency());
  // Kept numbers can be a little more than their piece (CR LF for LF): the
  // slots' outputs stay near kOutputBytes with pieces no bigger than this.
  const std::size_t slots = 2 * static_cast<std::size_t>(threads);
  const std::size_t pieceBytes = std::max<std::size_t>(1, std::min(split.pieceBytes, kOutputBytes / slots));
  DigitPrefixTable digits(segments, prefixLength);
  std::unique_ptr<DistinctLines> distinct;
  if (mode.unique) distinct = std::make_unique<DistinctLines>();
  StreamPieces pieces(slots, writer, distinct.get(), split.keptWritten, numbers.maxLines(), numbers.path(),
                      processedCount);

  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      SegmentLookup lookup(segments, digits);
      PieceReader reader(numbers, pieceBytes);
      StreamPieces::Piece piece;
      while (pieces.claim(piece, stopRequested)) {
        if (split.pieceClaimed) split.pieceClaimed(piece.index);
        const PieceText text = reader.read(piece.index, bytesDone);
        std::size_t pos = text.firstLine;
        std::int32_t done = 0;
        bool whole = true;
        while (pos < text.end) {
          const std::int32_t examined = filterLines(reader.text(), pos, kReportLines, prefixLength, lookup,
                                                    *piece.out, stopRequested, mode.exclude, text.end);
          done += examined;
          if (examined < kReportLines && pos < text.end) {
            whole = false;  // a stop
            break;
          }
          pieces.progress(piece, done);
        }
        pieces.finish(piece, done, whole, text.textEnds);
        if (!whole) return;
      }
    } catch (...) {
      {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
      pieces.abandon();
    }
  };
  inParallel(threads, [&](std::size_t) { work(); });
  if (failure) std::rethrow_exception(failure);
  if (overItsInput) numbers.close();
  writer.commit();
  StreamTotals totals;
  totals.lines = pieces.writtenLines();
  totals.kept = pieces.keptCount();
  totals.stopped = !pieces.reachedEnd();
  processedCount.store(static_cast<std::int32_t>(totals.lines), std::memory_order_relaxed);
  return totals;
} catch (const std::bad_alloc&) {
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
