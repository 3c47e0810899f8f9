// SegmentSet as a sorted set: order and duplicates, case-insensitive lookup,
// which case variant stays, load and addLines against one-by-one inserts,
// index errors.

#include <random>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/base/EngineError.h"
#include "engine/lists/SegmentSet.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

// Pins down how SegmentSet keeps its entries: sorted by the TextOrder it was built with, unique
// under that order's case-blind comparison, the earliest variant staying. Small sets with
// written-out results cover insert, addLines, load, indexOf and entry; the two random tests use
// one-by-one insert as the reference for the bulk paths load and addLines. Sets from this helper
// use the classic locale, and tests that loop over locales pass their own TextOrder.
SegmentSet classicSet() { return SegmentSet(TextOrder(std::locale::classic())); }

class SegmentSetTest : public TempFolder {};

TEST_F(SegmentSetTest, KeepsSortedOrderWithoutDuplicates) {
  SegmentSet fromLines = classicSet();
  fromLines.addLines({"1391503", "1381503", "1381503"});
  EXPECT_EQ(fromLines.entries(), (Lines{"1381503", "1391503"}));
  EXPECT_EQ(fromLines.count(), 2);

  SegmentSet fromFile = classicSet();
  fromFile.load(writeFile("segments.txt", "1391503\r\n1381503\r\n1381503\r\n"));
  EXPECT_EQ(fromFile.entries(), (Lines{"1381503", "1391503"}));
}

TEST_F(SegmentSetTest, OrderPutsShorterPrefixAndEmptyFirst) {
  SegmentSet set = classicSet();
  set.addLines({"1391503", "139", "1381503", "", "138", "2"});
  // Text order, not numeric: "138" comes before "1381503" because it is a prefix of it, "1381503"
  // before "139" because 8 < 9 at the third character, and "2" last although it is the smallest
  // number.
  EXPECT_EQ(set.entries(), (Lines{"", "138", "1381503", "139", "1391503", "2"}));
}

TEST_F(SegmentSetTest, InsertReportsWhetherItAdded) {
  SegmentSet set = classicSet();
  EXPECT_TRUE(set.insert("1381503"));
  EXPECT_FALSE(set.insert("1381503"));
  EXPECT_TRUE(set.insert(""));
  EXPECT_FALSE(set.insert(""));
  EXPECT_EQ(set.count(), 2);
}

TEST_F(SegmentSetTest, LookupIgnoresCase) {
  for (const bool chinese : {false, true}) {
    if (chinese && !chineseLocale()) continue;
    SCOPED_TRACE(chinese ? "zh_CN.UTF-8" : "classic");
    SegmentSet set(chinese ? TextOrder(*chineseLocale()) : TextOrder(std::locale::classic()));
    set.addLines({"abc1503", "1381503", "XYZ"});
    EXPECT_EQ(set.indexOf("ABC1503"), set.indexOf("abc1503"));
    // Rules out that the two lookups above agree only because both returned -1.
    EXPECT_GE(set.indexOf("ABC1503"), 0);
    EXPECT_TRUE(set.contains("aBc1503"));
    EXPECT_TRUE(set.contains("xyz"));
    // One changed letter, one character short, one too many: a match needs the whole entry, not a
    // prefix.
    EXPECT_FALSE(set.contains("abd1503"));
    EXPECT_FALSE(set.contains("abc150"));
    EXPECT_FALSE(set.contains("abc15030"));
  }
}

TEST_F(SegmentSetTest, FirstInsertedCaseVariantStays) {
  SegmentSet inserted = classicSet();
  inserted.addLines({"aBc", "1", "ABC", "abc", "Abc"});
  EXPECT_EQ(inserted.entries(), (Lines{"1", "aBc"}));

  SegmentSet loaded = classicSet();
  loaded.load(writeFile("s.txt", "Zz\r\naBc\r\n1\r\nABC\r\nzZ\r\nabc\r\nZZ\r\n"));
  EXPECT_EQ(loaded.entries(), (Lines{"1", "aBc", "Zz"}));

  // Lines added later do not replace what the file brought.
  loaded.addLines({"abc", "zz", "2"});
  EXPECT_EQ(loaded.entries(), (Lines{"1", "2", "aBc", "Zz"}));
}

TEST_F(SegmentSetTest, AddLinesInsertsInTheGivenOrderAndKeepsContent) {
  SegmentSet set = classicSet();
  set.insert("1381503");
  set.addLines({"Ab", "aB", "", "1381503"});
  EXPECT_EQ(set.entries(), (Lines{"", "1381503", "Ab"}));
  set.addLines({});
  EXPECT_EQ(set.count(), 3);
}

TEST_F(SegmentSetTest, LoadReplacesContent) {
  SegmentSet set = classicSet();
  set.addLines({"0000000", "1381503"});
  set.load(writeFile("s.txt", "1391503\r\n"));
  EXPECT_EQ(set.entries(), Lines{"1391503"});
  // An empty file has no lines and leaves no entries, unlike the bare \r\n lines in the next test,
  // which give an empty entry.
  set.load(writeFile("empty.txt", ""));
  EXPECT_EQ(set.count(), 0);
}

TEST_F(SegmentSetTest, LoadKeepsBlanksAndEmptyLines) {
  SegmentSet set = classicSet();
  set.load(writeFile("s.txt", "138 \r\n\r\n 138\r\n138\r\n\r\n"));
  // Five lines, four entries: blanks count as characters, so "138 ", " 138" and "138" differ, and
  // only the second empty line is a duplicate.
  EXPECT_EQ(set.count(), 4);
  EXPECT_EQ(set.entry(0), "");
  EXPECT_TRUE(set.contains("138 "));
  EXPECT_TRUE(set.contains(" 138"));
  EXPECT_TRUE(set.contains("138"));
}

TEST_F(SegmentSetTest, IndexOfFindsEachEntryAndMinusOneOtherwise) {
  SegmentSet set = classicSet();
  const Lines lines = {"1391503", "1381503", "138", "", "a", "1300000"};
  set.addLines(lines);
  for (std::int32_t i = 0; i < set.count(); ++i) EXPECT_EQ(set.indexOf(set.entry(i)), i);
  // Near misses: 1 and 13 are prefixes of entries, 1381504 is a neighbour, b lies past the last
  // entry, and a trailing blank makes another text.
  for (const char* absent : {"1", "13", "1381504", "b", " ", "1381503 "}) {
    EXPECT_EQ(set.indexOf(absent), -1) << absent;
  }
  EXPECT_EQ(classicSet().indexOf(""), -1);
}

TEST_F(SegmentSetTest, IndexOutsideTheSetIsAnError) {
  SegmentSet set = classicSet();
  set.addLines({"1381503", "1391503"});
  // With two entries the valid indexes are 0 and 1, so -1 and 2 sit right at the edges.
  for (const std::int32_t i : {-1, 2, 100}) {
    try {
      (void)set.entry(i);
      ADD_FAILURE() << "entry(" << i << ") did not throw";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), ("List index out of bounds (" + std::to_string(i) + ")").c_str());
    }
  }
  try {
    (void)classicSet().entry(0);
    ADD_FAILURE() << "entry(0) of an empty set did not throw";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (0)");
  }
}

// Load sorts in one go; it must give exactly what inserting each line in file
// order gives, including which of several equal case variants stays.
TEST_F(SegmentSetTest, LoadEqualsInsertingOneByOne) {
  const std::vector<std::string> pieces = {"1", "13", "138", "1381503", "139", "a", "A", "b", "B",
                                           "ab", "AB", "Ab", " ", "\t", "",  "x1", "X1", "9",
                                           // bytes that are no UTF-8, and some that fold
                                           "\x80", "\x81", "\xb2\xe2", "\xc0", "\xe0"};
  // Leading zeros matter: 9 and 09, or 0 and 00, are equal as numbers but separate entries, so a
  // key made from the digits has to keep them apart.
  const std::vector<std::string> digitPieces = {"", "0", "1", "9", "00", "09", "13", "138", "1381503", "99999999"};
  // Seeded once, ahead of the locale loop: runs repeat exactly, while the second locale gets other
  // lines than the first.
  std::mt19937 random(42);
  for (const bool chinese : {false, true}) {
    if (chinese && !chineseLocale()) continue;
    const TextOrder order = chinese ? TextOrder(*chineseLocale()) : TextOrder(std::locale::classic());
    SCOPED_TRACE(chinese ? "zh_CN.UTF-8" : "classic");
    for (int round = 0; round < 400; ++round) {
      std::string text;
      Lines lines;
      const int n = static_cast<int>(random() % 60);
      // Every other round digits only, which loads by its bytes; some of
      // those rounds with lines too long to pack into a key.
      const bool digitsOnly = round % 2 == 1;
      // True for rounds 3, 7, 11 and so on, which are odd, so long lines occur only in digit
      // rounds; there about one line in four grows by 16 digits.
      const bool longLines = round % 4 == 3;
      for (int i = 0; i < n; ++i) {
        std::string line;
        const int parts = static_cast<int>(random() % 3);
        for (int p = 0; p < parts; ++p) {
          line += digitsOnly ? digitPieces[random() % digitPieces.size()] : pieces[random() % pieces.size()];
        }
        if (longLines && random() % 4 == 0) line += "1234567890123456";
        lines.push_back(line);
        text += line + "\r\n";
      }
      SegmentSet loaded(order);
      loaded.load(writeFile("random.txt", text));
      SegmentSet inserted(order);
      for (const std::string& l : lines) inserted.insert(l);
      ASSERT_EQ(loaded.entries(), inserted.entries()) << "round " << round << ": " << visible(text);
      // Equality alone would miss a mistake both sets share. A result strictly below zero also
      // shows that no two neighbours are case variants of each other; starting at 1 keeps i - 1
      // valid and skips an empty set.
      for (std::size_t i = 1; i < loaded.entries().size(); ++i) {
        ASSERT_LT(order.compare(loaded.entries()[i - 1], loaded.entries()[i]), 0);
      }
    }
  }
}

// addLines sorts and merges in one go; it must give what inserting each line
// in turn gives, on top of what the set holds: digits merged by their bytes,
// and lines or entries that are no digits merged in the order, where equal
// case variants decide which one stays.
TEST_F(SegmentSetTest, AddLinesEqualsInsertingOneByOne) {
  const std::vector<std::string> pieces = {"1", "13", "1381503", "a", "A", "ab", "AB", "Ab", " ", "", "x1", "X1",
                                           "\x80", "\xb2\xe2", "\xe0"};
  const std::vector<std::string> digitPieces = {"", "0", "1", "9", "09", "13", "138", "1381503", "99999999"};
  std::mt19937 random(7);
  const auto randomLines = [&](bool digitsOnly) {
    Lines lines;
    const int n = static_cast<int>(random() % 40);
    for (int i = 0; i < n; ++i) {
      std::string line;
      const int parts = static_cast<int>(random() % 3);
      for (int p = 0; p < parts; ++p) {
        line += digitsOnly ? digitPieces[random() % digitPieces.size()] : pieces[random() % pieces.size()];
      }
      lines.push_back(line);
    }
    return lines;
  };
  for (const bool chinese : {false, true}) {
    if (chinese && !chineseLocale()) continue;
    const TextOrder order = chinese ? TextOrder(*chineseLocale()) : TextOrder(std::locale::classic());
    SCOPED_TRACE(chinese ? "zh_CN.UTF-8" : "classic");
    for (int round = 0; round < 400; ++round) {
      // Digits or not, for what the set holds and for each of two adds.
      SegmentSet added(order);
      SegmentSet inserted(order);
      const Lines held = randomLines(round % 2 == 0);
      // Both sets start from the same single inserts, so a later difference can only come from
      // addLines.
      for (const std::string& l : held) {
        added.insert(l);
        inserted.insert(l);
      }
      // With the round % 2 choice above, eight successive rounds run through the eight
      // combinations of digits and mixed lines: round 0 is digits three times, round 5 holds mixed
      // lines, adds digits, then adds mixed ones.
      for (const bool digitsOnly : {round % 4 < 2, round % 8 < 4}) {
        const Lines lines = randomLines(digitsOnly);
        added.addLines(lines);
        for (const std::string& l : lines) inserted.insert(l);
        // Checked after each add, so the second one merges into a set that addLines itself has
        // built.
        ASSERT_EQ(added.entries(), inserted.entries()) << "round " << round;
      }
      for (std::size_t i = 1; i < added.entries().size(); ++i) {
        ASSERT_LT(order.compare(added.entries()[i - 1], added.entries()[i]), 0);
      }
    }
  }
}

}  // namespace
}  // namespace tarvex::test
