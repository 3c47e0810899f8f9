#pragma once
// TextOrder: the order and equality of segments. Both strings are folded to
// lower case byte by byte with the locale's ctype, then compared with the
// locale's collation over their whole length; equal means compare() == 0.
// Stands in for CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE).
// Immutable after construction; safe to share between threads.

#include <locale>
#include <string_view>

namespace tarvex {

class TextOrder {
 public:
  // The user's locale from the environment; the classic locale when the
  // environment names none that is installed.
  static TextOrder userDefault();
  // A named locale, or the classic one when that name is not installed.
  static TextOrder named(const char* localeName);

  explicit TextOrder(const std::locale& locale);

  // <0, 0 or >0 as a sorts before, equal to or after b.
  int compare(std::string_view a, std::string_view b) const;
  bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

  // True when two strings of ASCII digits compare equal only if their bytes
  // are equal: every digit is non-ignorable and distinct from every other.
  // Fast lookups that match digit strings by their bytes rely on it.
  bool digitsCompareByBytes() const { return digitsCompareByBytes_; }

  const std::locale& locale() const { return locale_; }

 private:
  std::locale locale_;
  const std::ctype<char>* ctype_;
  const std::collate<char>* collate_;
  bool digitsCompareByBytes_ = false;
};

}  // namespace tarvex
