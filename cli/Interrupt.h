#pragma once
// Interrupt: Ctrl+C for the command line (SIGINT; on Windows the C runtime
// turns a console Ctrl+C into SIGINT). The first one only raises a flag,
// which the run reads as its stop or cancel request; a second one ends the
// process at once with status 130, writing nothing more (a save in progress
// never reaches its target, which is replaced only once the new file is
// whole).
// While a split is under way (deferQuit), a second one does not end the
// process: its files are in a work folder of their own that only the run
// can put back, so the second one raises quitFlag(), which the split reads
// as its request to undo itself; the run then ends with status 130.
// Threads: install() once, from main; the flags are lock-free atomics that
// the signal handler sets and any thread reads.

#include <atomic>

namespace tarvex::cli {

inline constexpr int kInterruptedStatus = 130;

class Interrupt {
 public:
  static void install();
  static const std::atomic<bool>& flag();
  static bool requested() { return flag().load(std::memory_order_relaxed); }
  // From here on a second Ctrl+C raises quitFlag() instead of quitting.
  static void deferQuit();
  static const std::atomic<bool>& quitFlag();
  static bool quitRequested() { return quitFlag().load(std::memory_order_relaxed); }
};

}  // namespace tarvex::cli
