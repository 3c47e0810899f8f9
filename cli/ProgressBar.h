#pragma once
// ProgressBar: the run's progress on one terminal line of standard error: a
// bar of the bytes read against the numbers file's size, the numbers
// examined so far and how many a second, redrawn in place. A streamed run
// learns how many numbers the file holds only at its end, so the bar
// follows the bytes. Draws nothing when switched off (quiet, or standard
// error is not a terminal). Used from one thread.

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
  // Starts counting towards a file of `totalBytes` from now.
  void start(std::uint64_t totalBytes);
  void show(std::uint64_t bytesRead, std::int64_t numbers);
  // The last state, and the line is left for the next output.
  void finish(std::uint64_t bytesRead, std::int64_t numbers);

 private:
  void draw(const std::string& line);

  bool enabled_;
  std::uint64_t totalBytes_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::size_t drawnWidth_ = 0;  // terminal columns of the line drawn last
};

}  // namespace tarvex::cli
