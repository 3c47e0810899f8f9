/*
 * Runs a stream of numbers through the segment choice into a group of files, one per place or
 * carrier. The sink is built before the stream is read, takes any column header before its first
 * numbers, and is committed only once the ordered run has returned. An exception before that
 * leaves the sink's destructor to undo its work.
 */
#include "engine/split/SplitRun.h"

#include <new>

#include "engine/base/EngineError.h"
#include "engine/filter/EveryLine.h"
#include "engine/filter/FilePieces.h"
#include "engine/filter/KeptOnceSink.h"

namespace tarvex {

SplitTotals splitNumbers(NumbersStream& numbers, const SegmentSet* segments, const SplitOutput& output,
                         std::atomic<std::int32_t>& processedCount, CancelToken stopRequested,
                         const StreamSplit& split, const FilterMode& mode, FileEnv& env,
                         std::atomic<std::uint64_t>* bytesDone) try {
  processedCount.store(0, std::memory_order_relaxed);
  const EveryLine everyLine(mode.form);
  const SegmentSet& chosen = segments != nullptr ? *segments : everyLine.segments;
  const bool exclude = segments != nullptr ? mode.exclude : everyLine.exclude;
  (void)chosen.prefixLength();  // no segments: the error, before anything is read
  SplitSink files(*output.atlas, output.fields, output.folder, env, output.abandon, output.limits);
  KeptOnceSink input(files, mode.unique, split.keptWritten);
  // A column's header starts each file.
  const FormStart form = mode.form.plain() ? FormStart{} : startForm(mode.form, readTextStart(numbers));
  if (form.header) files.startEachFileWith(form.headerLine);

  const RunLines run =
      runInOrder(FilePieces(numbers, bytesDone), chosen, exclude, input, processedCount,
                 stopRequested, split, numbers.maxLines(), numbers.path(), &form);
  // A stopped run is committed too, with the numbers kept from the lines it examined.
  files.commit();
  SplitTotals totals;
  totals.lines = run.lines;
  totals.kept = files.kept();
  totals.files = files.files();
  totals.stopped = !run.reachedEnd;
  return totals;
} catch (const std::bad_alloc&) {
  // The function's locals are destroyed before this handler runs, so an uncommitted sink has
  // already undone its files.
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
