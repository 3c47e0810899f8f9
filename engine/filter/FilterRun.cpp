/*
 * Filters a list held in memory into ResultList, then saves it. The ordered run hands its pieces
 * to KeptSink, which appends them to `kept`, and the save follows once that run has returned. An
 * empty list skips the run but is still saved. The try block spans the whole function, so an
 * allocation that fails during the save ends as the same error as one during the run.
 */
#include "engine/filter/FilterRun.h"

#include <new>

#include "engine/base/EngineError.h"
#include "engine/files/ListFileWriter.h"
#include "engine/filter/ListPieces.h"

namespace tarvex {

namespace {

// ResultList, piece by piece.
class KeptSink final : public OutputSink {
 public:
  explicit KeptSink(KeptLines& kept) : kept_(kept) {}
  void write(const KeptLines& piece) override { kept_.append(piece); }

 private:
  KeptLines& kept_;
};

}  // namespace

void runFilter(const LineList& numbers, const SegmentSet& segments, KeptLines& kept,
               const std::string& outputPath, std::atomic<std::int32_t>& processedCount,
               CancelToken stopRequested, const RunSplit& split, FileEnv& env, const NumberForm& form) try {
  processedCount.store(0, std::memory_order_relaxed);
  kept.clear();
  (void)segments.prefixLength();  // no segments: the error, before anything is examined
  const FormStart start =
      form.plain() ? FormStart{} : startForm(form, std::string_view(numbers.text(), numbers.textSize()));
  if (numbers.count() > 0) {
    KeptSink sink(kept);
    runInOrder(ListPieces(numbers), segments, false, sink, processedCount, stopRequested, split,
               LineList::kMaxLines, outputPath, &start);
  }
  if (!start.header) {
    kept.save(outputPath, env);
    return;
  }
  // Header and numbers go through one writer, header first, and commit comes after both writes
  // have returned.
  ListFileWriter writer;
  writer.open(outputPath, env);
  writer.write(start.headerLine.data(), start.headerLine.size());
  writer.write(kept.bytes().data(), kept.bytes().size());
  writer.commit();
} catch (const std::bad_alloc&) {
  // The kept numbers or the lookup tables outgrew the memory.
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
