#include "engine/split/SplitRun.h"

#include <memory>
#include <new>

#include "engine/base/EngineError.h"
#include "engine/filter/FilePieces.h"
#include "engine/lists/DistinctLines.h"

namespace tarvex {

namespace {

// The kept numbers of each piece on their way to the files; with `unique`,
// only those not kept before.
class SplitInput final : public OutputSink {
 public:
  SplitInput(SplitSink& files, DistinctLines* distinct, const std::function<void(const KeptLines&)>& written)
      : files_(files), distinct_(distinct), written_(written) {}

  // Numbers found again cannot be sorted before the order is known.
  void prepare(const KeptLines& piece) override {
    if (distinct_ == nullptr) files_.prepare(piece);
  }

  void write(const KeptLines& piece) override {
    const KeptLines* kept = &piece;
    if (distinct_ != nullptr) {
      news_.clear();
      distinct_->keepNew(piece, news_);
      kept = &news_;
    }
    files_.write(*kept);
    if (written_) written_(*kept);
  }

 private:
  SplitSink& files_;
  DistinctLines* const distinct_;
  const std::function<void(const KeptLines&)>& written_;
  KeptLines news_;
};

}  // namespace

SplitTotals splitNumbers(NumbersStream& numbers, const SegmentSet* segments, const SplitOutput& output,
                         std::atomic<std::int32_t>& processedCount, CancelToken stopRequested,
                         const StreamSplit& split, const FilterMode& mode, FileEnv& env,
                         std::atomic<std::uint64_t>* bytesDone) try {
  processedCount.store(0, std::memory_order_relaxed);
  // The empty segment: every line's prefix of length 0 is in the set.
  SegmentSet everyLine;
  if (segments == nullptr) everyLine.addLines({""});
  const SegmentSet& chosen = segments != nullptr ? *segments : everyLine;
  (void)chosen.prefixLength();  // no segments: the error, before anything is read
  SplitSink files(*output.atlas, output.fields, output.folder, env, output.abandon, output.limits);
  std::unique_ptr<DistinctLines> distinct;
  if (mode.unique) distinct = std::make_unique<DistinctLines>();
  SplitInput input(files, distinct.get(), split.keptWritten);

  const RunLines run = runInOrder(FilePieces(numbers, bytesDone), chosen, segments != nullptr && mode.exclude,
                                  input, processedCount, stopRequested, split, numbers.maxLines(), numbers.path());
  files.commit();
  SplitTotals totals;
  totals.lines = run.lines;
  totals.kept = files.kept();
  totals.files = files.files();
  totals.stopped = !run.reachedEnd;
  return totals;
} catch (const std::bad_alloc&) {
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
