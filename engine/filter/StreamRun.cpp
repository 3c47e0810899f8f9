/*
 * Filters a numbers file straight into an output file, piece by piece. Kept lines go from
 * runInOrder through KeptOnceSink to FileSink, which passes them to the ListFileWriter and counts
 * them. An error on the way skips the commit, while a stop still commits what was kept so far.
 */
#include "engine/filter/StreamRun.h"

#include <new>

#include "engine/base/EngineError.h"
#include "engine/files/ListFileWriter.h"
#include "engine/filter/FilePieces.h"
#include "engine/filter/KeptOnceSink.h"

namespace tarvex {

namespace {

// The save's temporary file, piece by piece.
class FileSink final : public OutputSink {
 public:
  explicit FileSink(ListFileWriter& writer) : writer_(writer) {}

  void write(const KeptLines& kept) override {
    writer_.write(kept.bytes().data(), kept.bytes().size());
    count_ += kept.count();
  }

  std::int64_t count() const { return count_; }

 private:
  ListFileWriter& writer_;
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
  FileSink file(writer);
  KeptOnceSink sink(file, mode.unique, split.keptWritten);
  const FormStart form = mode.form.plain() ? FormStart{} : startForm(mode.form, readTextStart(numbers));
  // runInOrder examines the header but never hands it to the sink, so it is written here, ahead of
  // the first piece.
  if (form.header) writer.write(form.headerLine.data(), form.headerLine.size());

  // The output takes the kept lines' bytes; only keptWritten may read
  // their numbers.
  RunSplit run = split;
  run.numbersRead = split.numbersRead && static_cast<bool>(split.keptWritten);
  const RunLines ran = runInOrder(FilePieces(numbers, bytesDone), segments, mode.exclude, sink, processedCount,
                                  stopRequested, run, numbers.maxLines(), numbers.path(), &form);
  // The run reads from the input, so it can be closed only now; this comes before commit when the
  // output names that same file.
  if (overItsInput) numbers.close();
  writer.commit();
  StreamTotals totals;
  // A header counts as a line but not as kept: a header and nine numbers, all written, give 10 and
  // 9.
  totals.lines = ran.lines;
  totals.kept = file.count();
  totals.stopped = !ran.reachedEnd;
  return totals;
} catch (const std::bad_alloc&) {
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
