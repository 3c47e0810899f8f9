#pragma once
// KeptOnceSink: hands each piece's kept lines on to another sink, in file
// order; when unique, only the lines not handed on before. Tells `written`
// (when set) of every stretch it hands on: where the command line counts
// what it wrote. Called as an OutputSink by the ordered run: prepare() on
// any worker, write() by one thread at a time.

#include <functional>
#include <memory>

#include "engine/filter/OrderedRun.h"
#include "engine/lists/DistinctLines.h"
#include "engine/lists/KeptLines.h"

namespace tarvex {

class KeptOnceSink final : public OutputSink {
 public:
  KeptOnceSink(OutputSink& next, bool unique, const std::function<void(const KeptLines&)>& written)
      : next_(next), distinct_(unique ? std::make_unique<DistinctLines>() : nullptr), written_(written) {}

  // Lines found again cannot be dropped before the order is known, so the
  // next sink prepares nothing then.
  void prepare(const KeptLines& piece) override {
    if (distinct_ == nullptr) next_.prepare(piece);
  }

  void write(const KeptLines& piece) override {
    const KeptLines* kept = &piece;
    if (distinct_ != nullptr) {
      news_.clear();
      distinct_->keepNew(piece, news_);
      kept = &news_;
    }
    next_.write(*kept);
    if (written_) written_(*kept);
  }

 private:
  OutputSink& next_;
  const std::unique_ptr<DistinctLines> distinct_;
  const std::function<void(const KeptLines&)>& written_;
  KeptLines news_;
};

}  // namespace tarvex
