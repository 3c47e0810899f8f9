#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>

#include "cli/Console.h"

namespace tarvex::cli {

namespace {

// Narrow enough that the whole line, its Chinese included, stays within 80
// columns for files of up to a few GiB and up to 99,999,999 numbers: a line
// that wraps is no longer redrawn in place.
constexpr int kBarWidth = 16;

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

// Terminal columns of UTF-8 text: a Chinese character (three bytes) takes
// two, anything else one per character.
std::size_t columns(const std::string& text) {
  std::size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;
    width += (byte & 0xF0) == 0xE0 ? 2 : 1;
  }
  return width;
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
  line += "  " + sizeText(bytesRead) + " / " + sizeText(totalBytes_) + "  " + std::to_string(numbers) + " 个号码 numbers  ";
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
  const std::size_t width = columns(line);
  if (width < drawnWidth_) text += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = width;
  console::write(stderr, text);
}

}  // namespace tarvex::cli
