// SegmentLookup against the binary search it stands in for: the same answer
// for every prefix, on random and adversarial segment sets, with and without
// the digit bitmap, under the classic locale and zh_CN.UTF-8.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "engine/filter/FilterRun.h"
#include "engine/filter/SegmentLookup.h"

namespace tarvex::test {
namespace {

using Lines = std::vector<std::string>;

std::string randomDigits(std::mt19937& random, std::size_t length) {
  std::string s(length, '0');
  for (char& c : s) c = static_cast<char>('0' + random() % 10);
  return s;
}

// Bytes that sit next to the digits or fold, blank, or mean nothing in UTF-8.
const std::string kOddBytes = std::string("/:aAzZ \t\x01\x7f\x80\xa0\xb0\xff", 14) + std::string(1, '\0');

// Prefixes worth asking about for a set and a prefix length: each entry, its
// case variants, one shorter and one longer, a non-digit in each position,
// random digit strings of the length and around it.
Lines probesFor(const SegmentSet& set, std::size_t length, std::mt19937& random) {
  Lines probes = {"", " ", "\t", "0", std::string(length, '0'), std::string(length, '9'),
                  "\xef\xbc\x91" /* full-width 1 */};
  for (const std::string& s : set.entries()) {
    probes.push_back(s);
    std::string upper = s, lower = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    probes.push_back(upper);
    probes.push_back(lower);
    if (!s.empty()) probes.push_back(s.substr(0, s.size() - 1));
    probes.push_back(s + static_cast<char>('0' + random() % 10));
    probes.push_back(s + " ");
    probes.push_back(" " + s);
    // A shorter digit entry must not answer for itself padded with zeros.
    if (!s.empty() && s.size() < length) {
      probes.push_back(std::string(length - s.size(), '0') + s);
      probes.push_back(s + std::string(length - s.size(), '0'));
    }
    if (s.size() > length) probes.push_back(s.substr(s.size() - length));
    for (std::size_t i = 0; i < s.size(); ++i) {
      std::string odd = s;
      odd[i] = kOddBytes[random() % kOddBytes.size()];
      probes.push_back(odd);
    }
  }
  for (int i = 0; i < 300; ++i) {
    const std::size_t l = length + random() % 3;
    std::string p = randomDigits(random, l == 0 ? 0 : l - 1);
    if (random() % 4 == 0 && !p.empty()) p[random() % p.size()] = kOddBytes[random() % kOddBytes.size()];
    probes.push_back(p);
  }
  return probes;
}

// The value of a prefix the digit table answers (the run reads it straight
// from the text); nothing for any other prefix.
std::optional<std::uint32_t> digitKeyOf(const SegmentLookup& lookup, std::string_view p) {
  if (lookup.digitKeyLength() == 0 || p.size() != lookup.digitKeyLength()) return std::nullopt;
  std::uint32_t key = 0;
  for (const char c : p) {
    if (c < '0' || c > '9') return std::nullopt;
    key = key * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return key;
}

// Asks every probe twice (the second answer may come from the memo) and in
// a shuffled order, so that what is remembered cannot leak into other
// answers; digit prefixes also by their value, as the run asks.
void expectSameAnswers(const SegmentSet& set, std::size_t prefixLength, Lines probes,
                       std::mt19937& random) {
  SegmentLookup lookup(set, prefixLength);
  std::shuffle(probes.begin(), probes.end(), random);
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& p : probes) {
      const bool expected = set.contains(p);
      ASSERT_EQ(lookup.contains(p), expected)
          << "prefix \"" << visible(p) << "\", length " << prefixLength << ", pass " << pass
          << ", bitmap " << lookup.usesDigitBitmap() << ", set of " << set.count()
          << " starting \"" << visible(set.count() > 0 ? set.entry(0) : "") << "\"";
      if (const auto key = digitKeyOf(lookup, p)) {
        ASSERT_EQ(lookup.containsDigits(*key, p), expected) << "digit prefix \"" << p << "\"";
      }
    }
  }
}

// Each test runs under both locales; zh_CN.UTF-8 is skipped where missing.
class SegmentLookupIn : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) != "classic") {
      TARVEX_SKIP_WITHOUT_CHINESE_LOCALE();
    }
  }
  std::locale locale() const {
    return std::string(GetParam()) == "classic" ? std::locale::classic() : *chineseLocale();
  }
  SegmentSet emptySet() const { return SegmentSet(TextOrder(locale())); }
};

TEST_P(SegmentLookupIn, DigitBitmapServesOnlyAllDigitSets) {
  SegmentSet digits = emptySet();
  digits.addLines({"1381503", "1391503"});
  EXPECT_TRUE(SegmentLookup(digits, 7).usesDigitBitmap());

  SegmentSet withLetter = emptySet();
  withLetter.addLines({"1381503", "138150a"});
  EXPECT_FALSE(SegmentLookup(withLetter, 7).usesDigitBitmap());

  SegmentSet withBlank = emptySet();
  withBlank.addLines({"1381503", "138150 "});
  EXPECT_FALSE(SegmentLookup(withBlank, 7).usesDigitBitmap());

  SegmentSet withEmpty = emptySet();
  withEmpty.addLines({"1381503", ""});
  EXPECT_FALSE(SegmentLookup(withEmpty, 0).usesDigitBitmap());
}

TEST_P(SegmentLookupIn, AllDigitSetsOfEachLength) {
  std::mt19937 random(1);
  {
    for (std::size_t length = 1; length <= 9; ++length) {
      SCOPED_TRACE("length " + std::to_string(length));
      SegmentSet set = emptySet();
      // Mostly entries of the length, some shorter and longer ones that the
      // bitmap must not answer for, and a dense run of neighbours.
      const std::size_t count = length == 1 ? 5 : 200;
      for (std::size_t i = 0; i < count; ++i) set.insert(randomDigits(random, length));
      const std::string base = randomDigits(random, length);
      for (int i = 0; i < 10; ++i) {
        std::string neighbour = base;
        neighbour.back() = static_cast<char>('0' + i);
        if (i % 2 == 0) set.insert(neighbour);
      }
      for (int i = 0; i < 5; ++i) {
        set.insert(randomDigits(random, length + 1));
        if (length > 1) set.insert(randomDigits(random, length - 1));
        if (length > 2) set.insert(randomDigits(random, length - 2));
      }
      set.insert(std::string(length, '0'));

      const Lines probes = probesFor(set, length, random);
      for (const std::size_t prefixLength : {length - 1, length, length + 1}) {
        if (prefixLength == 0) continue;
        expectSameAnswers(set, prefixLength, probes, random);
      }
      // The bitmap is in use where it can be, so the comparison above covers it.
      EXPECT_EQ(SegmentLookup(set, length).usesDigitBitmap(), length <= SegmentLookup::kMaxBitmapDigits);
    }
  }
}

TEST_P(SegmentLookupIn, RandomMixedSets) {
  const std::vector<std::string> pieces = {"1", "3", "8", "138", "1381503", "a", "A", "b", "B", "z",
                                           " ", "\t", "", "\x7f", "\xb2\xe2", "x", "X"};
  std::mt19937 random(2);
  {
    for (int round = 0; round < 300; ++round) {
      SegmentSet set = emptySet();
      const int n = 1 + static_cast<int>(random() % 30);
      for (int i = 0; i < n; ++i) {
        std::string s;
        const int parts = static_cast<int>(random() % 4);
        for (int p = 0; p < parts; ++p) s += pieces[random() % pieces.size()];
        set.insert(s);
      }
      // Ask as a run would (the first entry's length) and at other lengths.
      const std::size_t runLength = set.prefixLength();
      const Lines probes = probesFor(set, runLength, random);
      expectSameAnswers(set, runLength, probes, random);
      expectSameAnswers(set, 1 + random() % 9, probes, random);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST_P(SegmentLookupIn, AdversarialSets) {
  const std::vector<Lines> sets = {
      {"1381503", "1391503"},
      {"1381503", "ABC1503"},
      {"abc1503", "1381503"},
      {"1381503", ""},
      {"", "0"},
      {"138", "1381503"},
      {"139", "1381503"},
      {"1381503 ", "1381503"},
      {"\t1381503", "1391503"},
      {"138150", "1381503", "13815030"},
      {"０１", "01"},
      {"1381503", "\xb2\xe2\xca\xd4"},
      {"\x80", "\x81", "1381503"},
      {"0000000", "9999999"},
      {"1381503", "138150/", "138150:"},
  };
  std::mt19937 random(3);
  {
    for (const Lines& lines : sets) {
      SegmentSet set = emptySet();
      set.addLines(lines);
      Lines probes = probesFor(set, set.prefixLength(), random);
      probes.insert(probes.end(), {"13815030", "138150", "138150/", "138150:", "\x81", "\x80",
                                   "ABC1503", "abc1503", "1381503\x80", "01", "０１"});
      for (const std::size_t length : {set.prefixLength(), std::size_t{7}, std::size_t{8}}) {
        expectSameAnswers(set, length, probes, random);
      }
    }
  }
}

// The memo is bounded; answers past its limit must still be right, and a
// prefix asked again after the limit must not pick up another's answer.
// Digit prefixes go to the digit table, so the memo is filled with prefixes
// that end in a letter.
TEST_P(SegmentLookupIn, MoreDistinctPrefixesThanTheMemoHolds) {
  SegmentSet set = emptySet();
  set.addLines({"138150a", "1381503", "1391503", "0000123", "000012a"});
  SegmentLookup lookup(set, 7);
  ASSERT_FALSE(lookup.usesDigitBitmap());
  const std::size_t total = SegmentLookup::kMaxRememberedPrefixes + SegmentLookup::kMaxRememberedPrefixes / 8;
  char buffer[16];
  for (std::size_t i = 0; i < total; i += (i < 1000 || std::string(GetParam()) == "classic") ? 1 : 7) {
    std::snprintf(buffer, sizeof buffer, "%07zu", i * 7 % 10000000);
    const std::string_view p(buffer, 7);
    ASSERT_EQ(lookup.contains(p), set.contains(p)) << p;
    buffer[6] = "aAbz"[i % 4];
    ASSERT_EQ(lookup.contains(p), set.contains(p)) << p;
  }
  for (const char* p : {"1381503", "1391503", "0000123", "138150A", "1381504", "0000000", "0000124",
                        "000012A", "000012b", "138150a"}) {
    EXPECT_EQ(lookup.contains(p), set.contains(p)) << p;
  }
}

// The threads of one run share the digit table: each remembers answers the
// others then read. Every thread must still get the binary search's answer.
TEST_P(SegmentLookupIn, ThreadsSharingTheDigitTableAgree) {
  SegmentSet set = emptySet();
  set.addLines({"1381503", "1391503", "abc1503", "0000000", "9999999"});
  DigitPrefixTable shared(set, 7);
  ASSERT_FALSE(shared.exact());
  std::mt19937 random(4);
  Lines probes = {"1381503", "1391503", "0000000", "9999999", "1381504"};
  for (int i = 0; i < 3000; ++i) probes.push_back(randomDigits(random, 7));
  std::vector<bool> expected;
  for (const std::string& p : probes) expected.push_back(set.contains(p));

  std::vector<std::string> failures(3);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      SegmentLookup lookup(set, shared);
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < probes.size(); ++k) {
          // Each thread walks the probes from another starting point.
          const std::size_t i = (k + t * probes.size() / 3) % probes.size();
          const auto key = digitKeyOf(lookup, probes[i]);
          if (!key || lookup.containsDigits(*key, probes[i]) != expected[i]) {
            failures[t] = probes[i];
            return;
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

INSTANTIATE_TEST_SUITE_P(Locales, SegmentLookupIn, ::testing::Values("classic", "zh_CN.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                           return std::string(paramInfo.param) == "classic" ? std::string("Classic")
                                                                      : std::string("ChineseUtf8");
                         });

}  // namespace
}  // namespace tarvex::test
