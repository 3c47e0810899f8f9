#pragma once
// sendmsgthread: the worker thread of one run. Execute() returns at once when
// the thread was asked to stop (requestInterruption) before it began;
// otherwise it performs one filter run through the body it was given and
// ends. A new thread is made for every run and never restarted.
//
// Threads: constructed, started and deleted on the window's thread; the body
// runs on the worker and must not touch any widget. Whoever owns it waits
// for it (wait()) before deleting it or anything the body uses.

#include <QThread>
#include <functional>

class sendmsgthread : public QThread {
  Q_OBJECT

 public:
  explicit sendmsgthread(std::function<void()> body, QObject* parent = nullptr);
  ~sendmsgthread() override;

 protected:
  void run() override { Execute(); }

 private:
  void Execute();

  const std::function<void()> body_;
};
