#include "run/HandOverThread.h"

#include <new>

#include "engine/base/EngineError.h"

namespace tarvex {

HandOverThread::HandOverThread(std::function<void()> body, QObject* parent)
    : QThread(parent), body_(std::move(body)) {}

HandOverThread::~HandOverThread() {
  requestInterruption();
  wait();
}

std::exception_ptr HandOverThread::failure() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void HandOverThread::runBody() {
  std::exception_ptr failure;
  if (!isInterruptionRequested()) {
    try {
      body_();
    } catch (const std::bad_alloc&) {
      failure = std::make_exception_ptr(EngineError::outOfMemory());
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Also when nothing failed: the owner's read of the outcome is what
  // orders the body's writes before its own.
  const std::lock_guard<std::mutex> lock(mutex_);
  failure_ = std::move(failure);
}

}  // namespace tarvex
