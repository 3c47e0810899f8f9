/*
 * Builds text orders from system locales, falling back to the classic one when a locale cannot be
 * made, so no runtime_error reaches callers.
 */
#include "engine/text/TextOrder.h"

#include <stdexcept>

namespace tarvex {

namespace {

std::locale localeOrClassic(const char* name) {
  try {
    return std::locale(name);
  } catch (const std::runtime_error&) {
    return std::locale::classic();
  }
}

}  // namespace

TextOrder TextOrder::userDefault() { return TextOrder(localeOrClassic("")); }

TextOrder TextOrder::named(const char* localeName) { return TextOrder(localeOrClassic(localeName)); }

}  // namespace tarvex
