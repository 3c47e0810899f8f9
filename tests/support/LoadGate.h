#pragma once
// LoadGate: a file environment that holds the load of one list file, as a
// slow file would, until the test releases it or the load is cancelled (then
// the load gives up as the engine does). Shared with the loading thread,
// which may still hold it after the test: keep it in a shared_ptr. The flags
// are read and set from any thread.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <QString>

#include "engine/base/FileEnv.h"

struct LoadGate : tarvex::FileEnv {
  // Where the load waits: before its file is opened, or once it is open and
  // known to fit, before a byte is read.
  enum class Moment { BeforeOpening, BeforeReading };
  explicit LoadGate(const QString& path, Moment when = Moment::BeforeOpening)
      : held(path.toStdString()), moment(when) {}
  const std::string held;
  const Moment moment;
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  // Not released or cancelled within 30 s: the test's watchdog.
  std::atomic<bool> timedOut{false};

  void beforeOpening(const std::string& path, tarvex::CancelToken cancel) override {
    cancel_ = cancel;
    if (moment == Moment::BeforeOpening) hold(path);
  }
  void beforeReading(const std::string& path) override {
    if (moment == Moment::BeforeReading) hold(path);
  }

 private:
  void hold(const std::string& path) {
    if (path != held) return;
    const tarvex::CancelToken cancel = cancel_;
    entered.store(true);
    // The token can only be polled: it has no way to wake a waiter.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!released.load() && !cancel.requested()) {
      if (std::chrono::steady_clock::now() > deadline) {
        timedOut.store(true);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The load's own stop request, told at its opening (loading thread only).
  tarvex::CancelToken cancel_ = tarvex::CancelToken::never();
};
