#pragma once
// The one trim of the filter run: every byte with a code of 32 or less
// (blanks and control characters) off both ends. Pure; any thread.

#include <string_view>

namespace tarvex {

inline std::string_view trimControlAndBlank(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && static_cast<unsigned char>(s[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(s[end - 1]) <= 32) --end;
  return s.substr(begin, end - begin);
}

}  // namespace tarvex
