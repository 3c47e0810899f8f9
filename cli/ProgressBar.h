#pragma once
// ProgressBar: the run's progress on one terminal line of standard error: a
// bar, the processed count of the total and the rate, redrawn in place.
// Draws nothing when switched off (quiet, or standard error is not a
// terminal). Used from one thread.

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvex::cli {

class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : enabled_(enabled) {}
  // Ends a line left open, so that a message after it starts on its own.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // One line saying what is happening before the count starts (a load).
  void status(const std::string& text);
  // Starts counting towards `total` from now.
  void start(std::int32_t total);
  void show(std::int32_t processed);
  // The last state, and the line is left for the next output.
  void finish(std::int32_t processed);

 private:
  void draw(const std::string& line);

  bool enabled_;
  std::int32_t total_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::size_t drawnWidth_ = 0;
};

}  // namespace tarvex::cli
