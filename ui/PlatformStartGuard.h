#pragma once
// PlatformStartGuard: watches Qt's messages while QApplication starts its
// platform plugin. Qt ends a failed start with a fatal message and an abort
// (exit 134, maybe a core file); with the guard in place the program ends
// with exit 1 instead, saying in the one line of kNoDisplayMessage when the
// display could not be reached, and otherwise passing on Qt's own messages.
// Messages of a start that succeeds are held back while the guard lives and
// passed on when it goes. One guard at a time, around the QApplication
// constructor on the main thread.

#include <QtGlobal>

namespace tarvex::ui {

class PlatformStartGuard {
 public:
  PlatformStartGuard();
  ~PlatformStartGuard();
  PlatformStartGuard(const PlatformStartGuard&) = delete;
  PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace tarvex::ui
