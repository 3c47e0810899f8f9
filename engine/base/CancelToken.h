#pragma once
// CancelToken: how the engine is asked to give up a load or to stop a run.
// It refers to a flag its owner sets from any thread (or from a signal
// handler: the flag is a lock-free atomic) and never clears; each load or
// run is given a fresh flag, so a request meant for one never reaches the
// next. The engine only reads it, with relaxed order: a request is seen a
// little late at worst. Never null: CancelToken::never() reads a flag that
// nobody sets. Cheap to copy; the flag must outlive every copy.

#include <atomic>

namespace tarvex {

class CancelToken {
 public:
  explicit CancelToken(const std::atomic<bool>& flag) : flag_(&flag) {}
  static CancelToken never() {
    static const std::atomic<bool> unset{false};
    return CancelToken(unset);
  }

  bool requested() const { return flag_->load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>* flag_;
};

}  // namespace tarvex
