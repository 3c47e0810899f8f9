#include "run/sendmsgthread.h"

sendmsgthread::sendmsgthread(std::function<void()> body, QObject* parent)
    : QThread(parent), body_(std::move(body)) {}

sendmsgthread::~sendmsgthread() {
  // Deleting a running QThread aborts the process; the owner normally waits
  // first, and this keeps a stray delete safe as well.
  requestInterruption();
  wait();
}

void sendmsgthread::Execute() {
  if (isInterruptionRequested()) return;
  body_();
}
