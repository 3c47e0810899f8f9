/*
 * Turns SIGINT into atomic flags that the run polls; none is cleared here, so a request stands
 * until the process ends.
 */
#include "cli/Interrupt.h"

#include <csignal>
#include <cstdlib>

namespace tarvex::cli {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> quitDeferred{false};
std::atomic<bool> quitAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onInterrupt(int) {
  if (interrupted.exchange(true)) {
    // _Exit skips atexit handlers and static destructors, which are not meant to run inside a
    // signal handler.
    if (!quitDeferred.load()) std::_Exit(kInterruptedStatus);
    quitAsked.store(true);
  }
  // Some C libraries (Windows') reset the handler before calling it.
  std::signal(SIGINT, onInterrupt);
}

}  // namespace

void Interrupt::install() { std::signal(SIGINT, onInterrupt); }

const std::atomic<bool>& Interrupt::flag() { return interrupted; }

void Interrupt::deferQuit() { quitDeferred.store(true); }

const std::atomic<bool>& Interrupt::quitFlag() { return quitAsked; }

}  // namespace tarvex::cli
