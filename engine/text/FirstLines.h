#pragma once
// firstLines: the first lines of a text's start, for a look at a file
// without reading it all (the run's advice on number forms, the window's
// preview). CR, LF and CR LF end lines; a NUL ends the text. A last line
// without its end is a line only when the start is the whole text (a NUL
// in it, or `wholeText`): otherwise the start may have cut it short.
// Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvex {

inline std::vector<std::string_view> firstLines(std::string_view text, std::int64_t most, bool wholeText = false) {
  std::vector<std::string_view> lines;
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    text = text.substr(0, nul);
    wholeText = true;
  }
  for (std::size_t pos = 0; pos < text.size() && static_cast<std::int64_t>(lines.size()) < most;) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      if (wholeText) lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

}  // namespace tarvex
