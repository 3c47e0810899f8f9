#pragma once
// NationalNumber: a mainland mobile number as people write it, read in its
// national form. Spaces, '-', '.' and the brackets ()[] and （） (in UTF-8 or
// GB18030 bytes) are dropped wherever they stand; one '+' may stand before
// the first digit. What is left must be 11 digits starting with 1, after a
// leading +86, 0086 or 86 is dropped: "+86 138 1503 0001", "0086-13815030001",
// "(+86)138-1503-0001" and "138.1503.0001" are all 13815030001. Anything
// else ("+1 650 253 0000", "电话：138...", a letter, ten digits) is no
// national number. The text is expected trimmed of blanks.
// Pure; any thread.

#include <string_view>

namespace tarvex {

inline constexpr std::size_t kNationalDigits = 11;

// True, with the 11 digits written to `out`, when `text` is a national
// number as above.
bool readNationalNumber(std::string_view text, char* out);

}  // namespace tarvex
