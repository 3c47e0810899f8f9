// The segment order under the classic locale and a real Chinese one: digit
// strings by character, a prefix before its extensions, the empty string
// first, letters equal regardless of case. ctest runs these once more with
// LC_ALL=zh_CN.UTF-8, which makes the Chinese locale the user's default
// (under Wine too).

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/text/TextOrder.h"

namespace tarvex::test {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

struct OrderCase {
  const char* a;
  const char* b;
  int expected;  // -1: a first, 0: equal, 1: b first
};

const OrderCase kOrderCases[] = {
    {"1381503", "1391503", -1},
    {"1381503", "1381503", 0},
    {"0", "9", -1},
    {"10", "9", -1},           // by character, not by value
    {"1999999", "2", -1},
    {"138", "1381503", -1},    // a prefix before its extensions
    {"1", "10", -1},
    {"", "0", -1},             // the empty string first
    {"", "a", -1},
    {"", " ", -1},
    {"", "", 0},
    {"abc", "ABC", 0},         // letters equal regardless of case
    {"Abc1503", "aBC1503", 0},
    {"a", "B", -1},
    {"A", "b", -1},
    {"138a", "138B", -1},
};

void checkTable(const TextOrder& order) {
  for (const OrderCase& c : kOrderCases) {
    EXPECT_EQ(sign(order.compare(c.a, c.b)), c.expected) << "\"" << c.a << "\" vs \"" << c.b << "\"";
    EXPECT_EQ(sign(order.compare(c.b, c.a)), -c.expected) << "\"" << c.b << "\" vs \"" << c.a << "\"";
    EXPECT_EQ(order.less(c.a, c.b), c.expected < 0);
  }
}

void checkDigitsByCharacter(const TextOrder& order) {
  for (char a = '0'; a <= '9'; ++a) {
    for (char b = '0'; b <= '9'; ++b) {
      const std::string sa = std::string("138") + a + "503";
      const std::string sb = std::string("138") + b + "503";
      EXPECT_EQ(sign(order.compare(sa, sb)), (a > b) - (a < b)) << sa << " vs " << sb;
    }
  }
}

TEST(TextOrder, ClassicLocale) {
  const TextOrder order(std::locale::classic());
  checkTable(order);
  checkDigitsByCharacter(order);
  EXPECT_TRUE(order.digitsCompareByBytes());
}

TEST(TextOrder, ChineseLocale) {
#ifdef _WIN32
  GTEST_SKIP() << "mingw's C++ library has no named locales; Windows compares through the system";
#endif
  TARVEX_SKIP_WITHOUT_CHINESE_LOCALE();
  const TextOrder order(*chineseLocale());
  checkTable(order);
  checkDigitsByCharacter(order);
  EXPECT_TRUE(order.digitsCompareByBytes());
}

TEST(TextOrder, NamedChineseLocaleIsTheRealOne) {
#ifndef _WIN32
  TARVEX_SKIP_WITHOUT_CHINESE_LOCALE();
#endif
  const TextOrder order = TextOrder::named("zh_CN.UTF-8");
  EXPECT_EQ(order.name().substr(0, 2), "zh");
  checkTable(order);
  checkDigitsByCharacter(order);
  EXPECT_TRUE(order.digitsCompareByBytes());
}

TEST(TextOrder, UnknownNamedLocaleFallsBackToClassic) {
  const TextOrder order = TextOrder::named("xx_NOWHERE.UTF-8");
  EXPECT_EQ(order.name(), std::locale::classic().name());
  checkTable(order);
}

// The order the tool uses: the user's default, whichever it is.
TEST(TextOrder, UserDefaultLocale) {
  const TextOrder order = TextOrder::userDefault();
  const char* wanted = std::getenv("LC_ALL");
  if (wanted != nullptr && std::string(wanted).rfind("zh_CN", 0) == 0) {
#ifndef _WIN32
    TARVEX_SKIP_WITHOUT_CHINESE_LOCALE();
#endif
    EXPECT_EQ(order.name().substr(0, 2), "zh") << "LC_ALL=" << wanted;
  }
  checkTable(order);
  checkDigitsByCharacter(order);
  EXPECT_TRUE(order.digitsCompareByBytes());
}

TEST(TextOrder, LongStringsCompareOverTheirWholeLength) {
  // Longer than any small on-stack buffer, differing only at the end.
  const std::string base(200, '7');
  for (const TextOrder& order : {TextOrder(std::locale::classic()), TextOrder::named("zh_CN.UTF-8")}) {
    EXPECT_LT(order.compare(base + "1", base + "2"), 0);
    EXPECT_EQ(order.compare(base + "a", base + "A"), 0);
    EXPECT_LT(order.compare(base, base + "0"), 0);
  }
}

}  // namespace
}  // namespace tarvex::test
