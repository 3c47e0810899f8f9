#pragma once
// Interrupt: Ctrl+C for the command line (SIGINT; on Windows the C runtime
// turns a console Ctrl+C into SIGINT). The first one only raises a flag,
// which the run reads as its stop or cancel request; a second one ends the
// process at once with status 130, writing nothing more (a save in progress
// never reaches its target, which is replaced only once the new file is
// whole).
// Threads: install() once, from main; the flag is a lock-free atomic that
// the signal handler sets and any thread reads.

#include <atomic>

namespace tarvex::cli {

inline constexpr int kInterruptedStatus = 130;

class Interrupt {
 public:
  static void install();
  static const std::atomic<bool>& flag();
  static bool requested() { return flag().load(std::memory_order_relaxed); }
};

}  // namespace tarvex::cli
