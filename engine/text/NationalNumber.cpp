#include "engine/text/NationalNumber.h"

#include <cstring>

namespace tarvex {

bool readNationalNumber(std::string_view text, char* out) {
  // One pass, the digits gathered as they come: the 15 of 0086 and a
  // number are the most a national number holds.
  char digits[15];
  std::size_t count = 0;
  bool plus = false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = p + text.size();
  for (; p < end; ++p) {
    const unsigned c = *p;
    if (c - '0' <= 9) {
      if (count == sizeof digits) return false;
      digits[count++] = static_cast<char>(c);
      continue;
    }
    switch (c) {
      case ' ':
      case '-':
      case '.':
      case '(':
      case ')':
      case '[':
      case ']':
        continue;
      case '+':
        if (plus || count != 0) return false;
        plus = true;
        continue;
      case 0xEF:  // （ or ） in UTF-8: EF BC 88, EF BC 89
        if (end - p >= 3 && p[1] == 0xBC && (p[2] == 0x88 || p[2] == 0x89)) {
          p += 2;
          continue;
        }
        return false;
      case 0xA3:  // the same in GB18030: A3 A8, A3 A9
        if (end - p >= 2 && (p[1] == 0xA8 || p[1] == 0xA9)) {
          p += 1;
          continue;
        }
        return false;
      default:
        return false;
    }
  }
  const char* number = digits;
  if (count == 13 && digits[0] == '8' && digits[1] == '6') {
    number += 2;
  } else if (count == 15 && !plus && std::memcmp(digits, "0086", 4) == 0) {
    number += 4;
  } else if (count != kNationalDigits || plus) {
    return false;
  }
  if (number[0] != '1') return false;
  std::memcpy(out, number, kNationalDigits);
  return true;
}

}  // namespace tarvex
