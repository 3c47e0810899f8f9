#pragma once
// TabRows: the report files the command line writes beside its output (the
// counts per segment, the counts per place): one row per line, fields
// separated by a tab, each line ending CR LF as list files do.
// Pure; any thread.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvex {

inline void appendTabRow(std::string& text, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) text += '\t';
    text += field;
    first = false;
  }
  text += "\r\n";
}

}  // namespace tarvex
