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

#include "engine/FileEnv.h"

struct LoadGate : tarvex::FileEnv {
  explicit LoadGate(const QString& path) : held(path.toStdString()) {}
  const std::string held;
  std::atomic<bool> entered{false};
  std::atomic<bool> released{false};
  // Not released or cancelled within 30 s: the test's watchdog.
  std::atomic<bool> timedOut{false};

  void beforeOpening(const std::string& path, tarvex::CancelToken cancel) override {
    if (path != held) return;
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
};
