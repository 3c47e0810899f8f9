#include "cli/Interrupt.h"

#include <csignal>
#include <cstdlib>

namespace tarvex::cli {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onInterrupt(int) {
  if (interrupted.exchange(true)) std::_Exit(kInterruptedStatus);
  // Some C libraries (Windows') reset the handler before calling it.
  std::signal(SIGINT, onInterrupt);
}

}  // namespace

void Interrupt::install() { std::signal(SIGINT, onInterrupt); }

const std::atomic<bool>& Interrupt::flag() { return interrupted; }

}  // namespace tarvex::cli
