#include "engine/reports/NumberDistribution.h"

#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>

#include "engine/base/EngineError.h"
#include "engine/files/NumbersStream.h"
#include "engine/filter/EveryLine.h"
#include "engine/filter/FilePieces.h"
#include "engine/text/Digits.h"

namespace tarvex {

namespace {

constexpr std::size_t kMobileLength = 11;

// Counts each piece on its worker (prepare) and adds the counts in file
// order (write): only pieces the run hands over count, so a stop leaves
// exactly a prefix of the file counted.
class CountingSink final : public OutputSink {
 public:
  CountingSink(const SegmentAtlas& atlas, NumberDistribution& totals, ReadProgress* progress)
      : atlas_(atlas), totals_(totals), progress_(progress), slots_(totals.numbers.size() + 1) {}

  void prepare(const KeptLines& kept) override {
    std::vector<std::int32_t> counts;
    {
      // The counters this piece's slot had last time, to fill again.
      const std::lock_guard lock(mutex_);
      if (const auto found = pieces_.find(&kept); found != pieces_.end()) counts = std::move(found->second);
    }
    counts.assign(slots_, 0);
    const std::size_t notMobile = slots_ - 1;
    kept.forEachNumber([&](std::string_view line) {
      if (!isMobileNumber(line)) {
        ++counts[notMobile];
        return;
      }
      const auto segment = static_cast<std::int32_t>(*digitKey(line.substr(0, SegmentAtlas::kSegmentLength)));
      const SegmentPlace place = atlas_.at(segment);
      ++counts[static_cast<std::size_t>(place.city + 1) * kCarrierKinds + static_cast<std::size_t>(place.carrier)];
    });
    const std::lock_guard lock(mutex_);
    pieces_[&kept] = std::move(counts);
  }

  void write(const KeptLines& kept) override {
    // A piece past the text's end is handed over unprepared and empty (its
    // slot may still hold an earlier piece's counts); every other piece was
    // prepared for its present lines.
    if (kept.count() == 0) return;
    const std::vector<std::int32_t>* counts = nullptr;
    {
      const std::lock_guard lock(mutex_);
      counts = &pieces_.at(&kept);
    }
    // The entry stays put: only this piece's own prepare, which cannot come
    // before the run has reused its slot, replaces it.
    for (std::size_t i = 0; i + 1 < slots_; ++i) totals_.numbers[i] += (*counts)[i];
    totals_.notMobile += (*counts)[slots_ - 1];
    totals_.lines += kept.count();
    if (progress_ != nullptr) progress_->lines.store(totals_.lines, std::memory_order_relaxed);
  }

 private:
  const SegmentAtlas& atlas_;
  NumberDistribution& totals_;
  ReadProgress* const progress_;
  const std::size_t slots_;  // the places' counters and the lines no mobile number
  std::mutex mutex_;
  // Keyed by the run's piece buffers, which the run reuses only once a
  // piece is written (as SplitSink's).
  std::unordered_map<const KeptLines*, std::vector<std::int32_t>> pieces_;
};

}  // namespace

bool isMobileNumber(std::string_view line) {
  // The atlas's range: 13 to 19 in front.
  return line.size() == kMobileLength && line[0] == '1' && line[1] >= '3' && allDigits(line);
}

NumberDistribution countDistribution(const std::string& path, const SegmentAtlas& atlas, CancelToken stop,
                                     ReadProgress* progress, const RunSplit& split, FileEnv& env,
                                     const NumberForm& form) try {
  NumberDistribution totals;
  totals.numbers.assign((atlas.cities().size() + 1) * kCarrierKinds, 0);
  if (progress != nullptr) {
    progress->begin(0);
    progress->lines.store(0, std::memory_order_relaxed);
  }
  NumbersStream numbers;
  try {
    numbers.open(path, LineList::kMaxLines, stop, env);
  } catch (const EngineError& error) {
    if (error.kind() != EngineError::Kind::Cancelled) throw;
    totals.stopped = true;
    return totals;
  }
  if (progress != nullptr) progress->begin(numbers.file().size());
  // Every line counted, trimmed, a blank one as an empty entry.
  const EveryLine everyLine(form);
  CountingSink sink(atlas, totals, progress);
  const FormStart start = form.plain() ? FormStart{} : startForm(form, readTextStart(numbers));
  // The run's own count of lines is an int32 for the window's runs; this
  // count keeps its own, with no limit.
  std::atomic<std::int32_t> processed{0};
  const RunLines run = runInOrder(FilePieces(numbers, progress != nullptr ? &progress->bytesDone : nullptr),
                                  everyLine.segments, everyLine.exclude, sink, processed, stop, split,
                                  std::numeric_limits<std::int64_t>::max(), numbers.path(), &start);
  // The header is examined, never kept: a line, and no number.
  if (start.header && run.lines > 0) {
    ++totals.lines;
    ++totals.notMobile;
    if (progress != nullptr) progress->lines.store(totals.lines, std::memory_order_relaxed);
  }
  totals.stopped = !run.reachedEnd;
  return totals;
} catch (const std::bad_alloc&) {
  throw EngineError::outOfMemory();
}

}  // namespace tarvex
