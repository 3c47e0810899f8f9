#include "engine/text/TextOrder.h"

#include <windows.h>

#include <climits>

#include "engine/platform/WindowsText.h"

namespace tarvex {

namespace {

int clampedSize(std::size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// mingw's C++ library has no named locales, so the system compares.
int compareStringA(std::uint32_t locale, std::string_view a, std::string_view b) {
  const int result = ::CompareStringA(static_cast<LCID>(locale), NORM_IGNORECASE, a.data(),
                                      clampedSize(a.size()), b.data(), clampedSize(b.size()));
  if (result == 0) return a.compare(b);  // refused (bad locale): bytes decide
  if (result != CSTR_EQUAL || (a.size() <= INT_MAX && b.size() <= INT_MAX)) return result - CSTR_EQUAL;
  // Equal over the first 2 GiB: the longer one sorts after.
  return (a.size() > b.size()) - (a.size() < b.size());
}

std::string nameOf(LCID locale) {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return std::to_string(locale);
  return windows::utf8FromWide(name);
}

}  // namespace

TextOrder TextOrder::userDefault() {
  const LCID locale = ::GetUserDefaultLCID();
  return TextOrder(compareStringA, locale, nameOf(locale));
}

TextOrder TextOrder::named(const char* localeName) {
  // "zh_CN.UTF-8" names the language and country; Windows spells them "zh-CN".
  std::string name(localeName);
  if (name.empty()) return userDefault();
  name = name.substr(0, name.find_first_of(".@"));
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  if (name == "C" || name == "POSIX") return TextOrder(std::locale::classic());
  const LCID locale = ::LocaleNameToLCID(windows::wideFromUtf8(name).c_str(), 0);
  if (locale == 0) return TextOrder(std::locale::classic());
  return TextOrder(compareStringA, locale, name);
}

}  // namespace tarvex
