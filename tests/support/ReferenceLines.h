#pragma once
// referenceLines: the list-file line rules written out the plainest way, one
// byte at a time, for the engine's fast splitter to be checked against: a
// NUL ends the text; CR, LF and CR LF each end a line; an unterminated last
// line counts; nothing is trimmed. Shared by the engine tests and the fuzz
// targets, so it stays free of any test framework.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::test {

inline std::vector<std::string> referenceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// What a whole list file loads as: a UTF-8 byte-order mark at the very start
// is dropped; a file starting with a UTF-16 mark, in either byte order, is
// refused (nullopt). A mark anywhere else is ordinary bytes.
inline std::optional<std::vector<std::string>> referenceListFile(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xff\xfe" || bytes.substr(0, 2) == "\xfe\xff") return std::nullopt;
  if (bytes.substr(0, 3) == "\xef\xbb\xbf") bytes.remove_prefix(3);
  return referenceLines(bytes);
}

}  // namespace tarvex::test
