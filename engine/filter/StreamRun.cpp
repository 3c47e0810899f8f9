#include "engine/filter/StreamRun.h"

#include <memory>
#include <new>

#include "engine/base/EngineError.h"
#include "engine/files/ListFileWriter.h"
#include "engine/filter/FilePieces.h"
#include "engine/lists/DistinctLines.h"

namespace tarvex {

namespace {

// The save's temporary file, piece by piece; with `unique`, only numbers
// not written before.
class FileSink final : public OutputSink {
 public:
  FileSink(ListFileWriter& writer, DistinctLines* distinct, const std::function<void(const KeptLines&)>& written)
      : writer_(writer), distinct_(distinct), written_(written) {}

  void write(const KeptLines& piece) override {
    const KeptLines* kept = &piece;
    if (distinct_ != nullptr) {
      news_.clear();
      distinct_->keepNew(piece, news_);
      kept = &news_;
    }
    writer_.write(kept->bytes().data(), kept->bytes().size());
    count_ += kept->count();
    if (written_) written_(*kept);
  }

  std::int64_t count() const { return count_; }

 private:
  ListFileWriter& writer_;
  DistinctLines* const distinct_;
  const std::function<void(const KeptLines&)>& written_;
  KeptLines news_;
  std::int64_t count_ = 0;
};

}  // namespace

StreamTotals streamFilter(NumbersStream& numbers, const SegmentSet& segments,
                          const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
                          CancelToken stopRequested, const StreamSplit& split, const FilterMode& mode,
                          FileEnv& env, std::atomic<std::uint64_t>* bytesDone) try {
  processedCount.store(0, std::memory_order_relaxed);
  (void)segments.prefixLength();  // no segments: the error, before anything is read
  ListFileWriter writer;
  writer.open(outputPath, env, &numbers.file());
  const bool overItsInput = numbers.file().isSameFile(outputPath);
  std::unique_ptr<DistinctLines> distinct;
  if (mode.unique) distinct = std::make_unique<DistinctLines>();
  FileSink sink(writer, distinct.get(), split.keptWritten);

  const RunLines run = runInOrder(FilePieces(numbers, bytesDone), segments, mode.exclude, sink, processedCount,
                                  stopRequested, split, numbers.maxLines(), numbers.path());
  if (overItsInput) numbers.close();
  writer.commit();
  StreamTotals totals;
  totals.lines = run.lines;
  totals.kept = sink.count();
  totals.stopped = !run.reachedEnd;
  return totals;
} catch (const std::bad_alloc&) {
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
