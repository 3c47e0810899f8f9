#pragma once
// FileEnv: the moments inside the engine's file operations where a test
// injects a fault or holds an operation, in LevelDB's way: the code under
// test is given an environment, and a test hands in one that acts at those
// moments (another program removing a folder, shortening a file, a load
// held until the test lets it go). The programs use standard(), which does
// nothing there. One seam for every such fault; nothing global.
//
// Threads: called on the thread doing the file operation (a split's
// writes: on the thread handing them to its writer, SplitSink.h); an
// environment used by several threads at once must be safe for it. It must outlive the
// operations given it.

#include <string>

#include "engine/base/CancelToken.h"

namespace tarvex {

class FileEnv {
 public:
  virtual ~FileEnv() = default;

  // A load is about to open the file at `path` (it may not exist).
  virtual void beforeOpening(const std::string& /*path*/, CancelToken /*cancel*/) {}
  // A load has the file open and locked and knows it fits; no byte is read.
  virtual void beforeReading(const std::string& /*path*/) {}
  // A save is about to write more of the new content of `target` (what a
  // full disk or a failing device would refuse).
  virtual void beforeWriting(const std::string& /*target*/) {}
  // A save's new content is whole on disk and about to take the place of
  // `target` (the file the path names once links are followed).
  virtual void beforeReplacing(const std::string& /*target*/) {}

  // The environment of the programs: nothing happens at those moments.
  static FileEnv& standard();
};

}  // namespace tarvex
