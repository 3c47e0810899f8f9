#pragma once
// The numbers files the engine tests filter, made from a seed: the same
// seed, the same bytes. Free of any test framework (the fuzz targets use it
// too).
// - everyShape: numbers of every shape the filter's paths tell apart:
//   plain eleven-digit lines with each line end, blanks and controls around
//   them, empty lines, lines longer than a 64-byte block, letters in either
//   case, digit runs shorter or longer than the prefix, and bytes next to
//   the digits (':' as 10, '?' as 15 would make 138150: read as 1381510).
// - plainNumbers: eleven-digit numbers from a few thousand segments
//   (1380000 ..), a few with blanks around them, CR LF or LF, as users'
//   files are: the fast paths' food.
// kEverySegmentSet: segment sets that take each lookup path: the exact
// digit bitmap, the remembered digit answers (a letter in the set), no digit
// table (prefix longer than 8, or empty), a short prefix.

#include <random>
#include <string>
#include <vector>

namespace tarvex::test {

inline std::string everyShape(unsigned seed, int count) {
  static const char* const kLookAlikes[] = {"138150:9999", "13815?39999", "13815100000", "13816530000"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r"};
  static const char* const kHeads[] = {"1381503", "1391503", "1300000", "1370000", "abc1503", "ABC1503"};
  static const char kOdd[] = {'/', ':', 'a', 'A', ' ', '\t', '\x7f', '\xfa', '\xff', '\x01'};
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = kHeads[random() % 6];
    for (int d = 0; d < 4; ++d) line += static_cast<char>('0' + random() % 10);
    switch (random() % 12) {
      case 0: line = "  " + line + "\t"; break;
      case 1: line.clear(); break;
      case 2: line += std::string(60 + random() % 150, '7'); break;
      case 3: line.resize(random() % 8); break;
      case 4: line[random() % 8] = kOdd[random() % sizeof kOdd]; break;
      case 5: line = "\x01" + line + "\x1f"; break;
      case 6: line = kLookAlikes[random() % 4]; break;
      default: break;
    }
    text += line;
    text += kEnds[random() % 6];
  }
  return text;
}

inline std::string plainNumbers(unsigned seed, int lines) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string number = std::to_string(1380000 + random() % 20000) + std::to_string(1000 + random() % 9000);
    if (random() % 40 == 0) number = " " + number + "\t";
    text += number + (random() % 3 == 0 ? "\n" : "\r\n");
  }
  return text;
}

// Every third of plainNumbers' segments and a few of everyShape's heads.
inline std::vector<std::string> plainSegments() {
  std::vector<std::string> lines{"1380000", "1380001", "1381503", "1389999", "1390000"};
  for (int i = 0; i < 20000; i += 3) lines.push_back(std::to_string(1380000 + i));
  return lines;
}

inline const std::vector<std::vector<std::string>> kEverySegmentSet = {
    {"1381503", "1391503", "1300000", "1381510", "1381653"},
    {"1381503", "abc1503", "1300000", "1381510", "1381653"},
    {"138150312345", "13915031234"},
    {"1381503", ""},
    {"138", "1381503"},
};

}  // namespace tarvex::test
