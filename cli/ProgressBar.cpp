#include "cli/ProgressBar.h"

#include <cstdio>

#include "cli/Console.h"

namespace tarvex::cli {

namespace {

constexpr int kBarWidth = 30;

std::string rateText(double perSecond) {
  char text[32];
  if (perSecond >= 1e6) std::snprintf(text, sizeof text, "%.1f M/s", perSecond / 1e6);
  else if (perSecond >= 1e3) std::snprintf(text, sizeof text, "%.1f k/s", perSecond / 1e3);
  else std::snprintf(text, sizeof text, "%.0f /s", perSecond);
  return text;
}

}  // namespace

ProgressBar::~ProgressBar() {
  if (enabled_ && drawnWidth_ > 0) console::write(stderr, "\n");
}

void ProgressBar::status(const std::string& text) { draw(text); }

void ProgressBar::start(std::int32_t total) {
  total_ = total;
  started_ = std::chrono::steady_clock::now();
  show(0);
}

void ProgressBar::show(std::int32_t processed) {
  if (!enabled_) return;
  const double fraction = total_ > 0 ? static_cast<double>(processed) / total_ : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::string line = "[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  line += "] ";
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%3d%%  %d/%d numbers  ", static_cast<int>(fraction * 100),
                processed, total_);
  line += numbers;
  line += seconds > 0 ? rateText(processed / seconds) : "";
  draw(line);
}

void ProgressBar::finish(std::int32_t processed) {
  if (!enabled_) return;
  show(processed);
  console::write(stderr, "\n");
  drawnWidth_ = 0;
}

void ProgressBar::draw(const std::string& line) {
  if (!enabled_) return;
  // Blanks over whatever a longer earlier line left; no terminal codes, so
  // a Windows console shows it the same.
  std::string text = "\r" + line;
  if (line.size() < drawnWidth_) text += std::string(drawnWidth_ - line.size(), ' ');
  drawnWidth_ = line.size();
  console::write(stderr, text);
}

}  // namespace tarvex::cli
