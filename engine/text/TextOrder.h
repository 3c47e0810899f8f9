#pragma once
// TextOrder: the order and equality of segments, standing in for
// CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE); equal means
// compare() == 0. Two ways to compare:
// - a C++ locale (any platform): both strings are folded to lower case byte
//   by byte with the locale's ctype, then compared with its collation over
//   their whole length. POSIX's user default is this with std::locale("").
// - the system's own comparison (Windows: CompareStringA with ignore-case),
//   where the C++ library has no named locales.
// userDefault() and named() live in platform/TextOrder*.cpp.
// Immutable after construction; safe to share between threads.

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>

namespace tarvex {

class TextOrder {
 public:
  // The user's default locale: on POSIX from the environment (the classic
  // locale when the environment names none that is installed); on Windows
  // the user's default locale of the system.
  static TextOrder userDefault();
  // A locale named the POSIX way ("zh_CN.UTF-8"); on Windows the system
  // locale of that language and country. The classic order when there is
  // no such locale.
  static TextOrder named(const char* localeName);

  explicit TextOrder(const std::locale& locale);

  // <0, 0 or >0 as a sorts before, equal to or after b.
  int compare(std::string_view a, std::string_view b) const {
    return systemCompare_ != nullptr ? systemCompare_(systemLocale_, a, b) : compareByLocale(a, b);
  }
  bool less(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

  // True when two strings of ASCII digits compare equal only if their bytes
  // are equal: every digit is non-ignorable and distinct from every other.
  // Fast lookups that match digit strings by their bytes rely on it.
  bool digitsCompareByBytes() const { return digitsCompareByBytes_; }

  // The locale's name: the C++ locale's ("C", "zh_CN.UTF-8") or the
  // system's ("zh-CN").
  const std::string& name() const { return name_; }

 private:
  using SystemCompare = int (*)(std::uint32_t locale, std::string_view a, std::string_view b);
  TextOrder(SystemCompare systemCompare, std::uint32_t locale, std::string name);

  int compareByLocale(std::string_view a, std::string_view b) const;
  void checkDigits();

  std::locale locale_;
  const std::ctype<char>* ctype_;
  const std::collate<char>* collate_;
  SystemCompare systemCompare_ = nullptr;
  std::uint32_t systemLocale_ = 0;
  std::string name_;
  bool digitsCompareByBytes_ = false;
};

}  // namespace tarvex
