#pragma once
// HandOverThread: a thread that runs one body and hands how it ended to the
// thread that owns it. The body is skipped when the thread was asked to stop
// (requestInterruption) between start() and the body's beginning; an
// exception that ends it is kept, std::bad_alloc as EngineError "Out of
// memory". Never restarted.
//
// Threads: constructed, started and deleted on the owner's thread; the body
// runs on the new thread. The outcome is stored under a std::mutex as the
// thread's last act and read by the owner once finished() has arrived (or
// after wait()): taking that lock is what orders everything the body wrote
// before what the owner reads next, in a way ThreadSanitizer sees too (it
// cannot see the locks of Qt's own event queue).

#include <QThread>
#include <exception>
#include <functional>
#include <mutex>

namespace tarvex {

class HandOverThread : public QThread {
 public:
  explicit HandOverThread(std::function<void()> body, QObject* parent = nullptr);
  // Asks the body to stop before it begins and waits for the thread:
  // deleting a running QThread aborts the process.
  ~HandOverThread() override;

  // The exception the body ended with; null when it returned or never ran.
  // Owner's thread, once finished() has arrived or wait() has returned.
  std::exception_ptr failure() const;

 protected:
  void run() override { runBody(); }
  // Runs the body (unless asked to stop) and stores its outcome.
  void runBody();

 private:
  const std::function<void()> body_;
  mutable std::mutex mutex_;
  std::exception_ptr failure_;  // guarded by mutex_
};

}  // namespace tarvex
