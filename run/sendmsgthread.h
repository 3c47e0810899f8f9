#pragma once
// sendmsgthread: the worker thread of one run. Execute() returns at once when
// the thread was asked to stop (requestInterruption) before it began;
// otherwise it performs one filter run through the body it was given and
// ends. A new thread is made for every run and never restarted. How the run
// ended (failure()) reaches its owner, the run controller, as HandOverThread
// says.
//
// Threads: constructed, started and deleted on the controller's thread; the
// body runs on the worker and must not touch any widget. The owner deletes
// it once finished() has arrived, or waits for it before deleting it or
// anything the body uses.

#include <functional>

#include "run/HandOverThread.h"

class sendmsgthread : public tarvex::HandOverThread {
  Q_OBJECT

 public:
  explicit sendmsgthread(std::function<void()> body, QObject* parent = nullptr)
      : HandOverThread(std::move(body), parent) {}

 protected:
  void run() override { Execute(); }

 private:
  void Execute() { runBody(); }
};
