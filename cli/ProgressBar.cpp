#include "cli/ProgressBar.h"

#include <algorithm>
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

std::string sizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace

ProgressBar::~ProgressBar() {
  if (enabled_ && drawnWidth_ > 0) console::write(stderr, "\n");
}

void ProgressBar::status(const std::string& text) { draw(text); }

void ProgressBar::start(std::uint64_t totalBytes) {
  totalBytes_ = totalBytes;
  started_ = std::chrono::steady_clock::now();
  show(0, 0);
}

void ProgressBar::show(std::uint64_t bytesRead, std::int64_t numbers) {
  if (!enabled_) return;
  // Another program may grow the file while it is read.
  const double fraction =
      totalBytes_ > 0 ? std::min(1.0, static_cast<double>(bytesRead) / static_cast<double>(totalBytes_)) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::string line = "[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  line += "] ";
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
  line += percent;
  line += "  " + sizeText(bytesRead) + " of " + sizeText(totalBytes_) + "  " + std::to_string(numbers) + " numbers  ";
  line += seconds > 0 ? rateText(static_cast<double>(numbers) / seconds) : "";
  draw(line);
}

void ProgressBar::finish(std::uint64_t bytesRead, std::int64_t numbers) {
  if (!enabled_) return;
  show(bytesRead, numbers);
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
