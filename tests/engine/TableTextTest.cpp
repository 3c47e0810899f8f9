// What a segment table's text goes through before its rows: the UTF-8
// test, GB18030 turned into UTF-8 (each length of sequence, the edges of
// the table, what is not GB18030), and delimited records (the delimiter
// guessed, quotes, line ends and the line each record begins on).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/text/DelimitedText.h"
#include "engine/text/Gb18030.h"

namespace tarvex::test {
namespace {

struct Utf8Row {
  const char* name;
  std::string bytes;
  bool utf8;
};

void PrintTo(const Utf8Row& row, std::ostream* os) { *os << row.name; }

class Utf8Test : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Test, TellsUtf8FromOtherBytes) { EXPECT_EQ(isUtf8(GetParam().bytes), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Rows, Utf8Test,
    ::testing::Values(Utf8Row{"Empty", "", true}, Utf8Row{"Ascii", "1300000,abc\r\n", true},
                      Utf8Row{"Chinese", "江苏南京", true}, Utf8Row{"FourBytes", "\xF0\xA0\x80\x80", true},
                      Utf8Row{"Last", "\xF4\x8F\xBF\xBF", true},
                      // After a run of ASCII long enough for the block test.
                      Utf8Row{"LateBadByte", "1300000,1300001,1300002,\xBD\xAD", false},
                      Utf8Row{"Gb18030", "\xBD\xAD\xCB\xD5", false}, Utf8Row{"Overlong", "\xC0\x80", false},
                      Utf8Row{"OverlongThree", "\xE0\x80\x80", false}, Utf8Row{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Row{"BeyondTheLast", "\xF4\x90\x80\x80", false}, Utf8Row{"CutShort", "\xE6\xB1", false},
                      Utf8Row{"LoneTrail", "\x80", false}),
    [](const ::testing::TestParamInfo<Utf8Row>& paramInfo) { return std::string(paramInfo.param.name); });

struct Gb18030Row {
  const char* name;
  std::string bytes;
  std::string utf8;          // what they read as, when they are GB18030
  std::size_t badOffset;     // else where the first bad sequence starts
};

void PrintTo(const Gb18030Row& row, std::ostream* os) { *os << row.name; }

class Gb18030Test : public ::testing::TestWithParam<Gb18030Row> {};

TEST_P(Gb18030Test, ReadsAsPythonsCodecDoes) {
  const Gb18030Row& row = GetParam();
  std::size_t bad = 12345;
  const std::optional<std::string> utf8 = utf8FromGb18030(row.bytes, &bad);
  if (row.utf8.empty() && !row.bytes.empty()) {
    EXPECT_FALSE(utf8.has_value());
    EXPECT_EQ(bad, row.badOffset);
  } else {
    ASSERT_TRUE(utf8.has_value()) << "bad at " << bad;
    EXPECT_EQ(*utf8, row.utf8);
  }
}

// The bytes are what Python's gb18030 codec writes for the text.
INSTANTIATE_TEST_SUITE_P(
    Rows, Gb18030Test,
    ::testing::Values(
        Gb18030Row{"Empty", "", "", 0}, Gb18030Row{"Ascii", "1300000,\r\n", "1300000,\r\n", 0},
        Gb18030Row{"TwoBytes", "\xBD\xAD\xCB\xD5,\xC4\xCF\xBE\xA9", "江苏,南京", 0},
        Gb18030Row{"TrailBelow0x7F", "\xFD\x93", "龘", 0}, Gb18030Row{"Latin", "\xA8\xA6", "é", 0},
        Gb18030Row{"Euro", "\xA2\xE3", "€", 0},
        // Four bytes: the first of the table, one further on, beyond U+FFFF
        // and the very last.
        Gb18030Row{"FourBytesFirst", "\x81\x30\x81\x30", "\xC2\x80", 0},
        Gb18030Row{"FourBytesExtensionA", "\x81\x39\xEE\x39", "㐀", 0},
        Gb18030Row{"FourBytesSupplementary", "\x95\x32\x82\x36", "\xF0\xA0\x80\x80", 0},
        Gb18030Row{"FourBytesLast", "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF", 0},
        // Not GB18030.
        Gb18030Row{"LoneLeadAtTheEnd", "ab\xBD", "", 2}, Gb18030Row{"Byte0x80", "a\x80", "", 1},
        Gb18030Row{"Byte0xFF", "\xBD\xAD\xFF", "", 2}, Gb18030Row{"TrailOf0x7F", "\xBD\x7F", "", 0},
        Gb18030Row{"FourBytesBadThird", "\x81\x30\x20\x30", "", 0},
        Gb18030Row{"FourBytesCutShort", "\x81\x30\x81", "", 0},
        Gb18030Row{"FourBytesBeyondTheBmpTable", "\x84\x31\xA5\x30", "", 0},
        Gb18030Row{"FourBytesBeyondTheLast", "\xE3\x32\x9A\x36", "", 0}),
    [](const ::testing::TestParamInfo<Gb18030Row>& paramInfo) { return std::string(paramInfo.param.name); });

struct RecordsRow {
  const char* name;
  std::string text;
  char delimiter;  // as guessed
  // Each record: its line, then its fields.
  std::vector<std::vector<std::string>> records;
};

void PrintTo(const RecordsRow& row, std::ostream* os) { *os << row.name; }

class DelimitedTextTest : public ::testing::TestWithParam<RecordsRow> {};

TEST_P(DelimitedTextTest, GuessesTheDelimiterAndReadsTheRecords) {
  const RecordsRow& row = GetParam();
  const char delimiter = guessDelimiter(row.text);
  EXPECT_EQ(delimiter, row.delimiter);
  DelimitedReader reader(row.text, delimiter);
  std::vector<std::vector<std::string>> records;
  while (reader.next()) {
    std::vector<std::string> record{std::to_string(reader.line())};
    for (const std::string_view field : reader.fields()) record.emplace_back(field);
    records.push_back(record);
  }
  EXPECT_EQ(records, row.records);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DelimitedTextTest,
    ::testing::Values(
        RecordsRow{"Comma", "a,b\r\nc,d", ',', {{"1", "a", "b"}, {"2", "c", "d"}}},
        // The one more often on every line.
        RecordsRow{"Tab", "a\tb,c\td\ne\tf,g\th\n", '\t', {{"1", "a", "b,c", "d"}, {"2", "e", "f,g", "h"}}},
        // A comma in one line only is no delimiter; the semicolons are in all.
        RecordsRow{"EvenCountWins", "a;b;c\nd;e,f;g\n", ';', {{"1", "a", "b", "c"}, {"2", "d", "e,f", "g"}}},
        RecordsRow{"Pipe", "a|b\n", '|', {{"1", "a", "b"}}},
        RecordsRow{"NoDelimiter", "1300000\n1300001\n", '\0', {{"1", "1300000"}, {"2", "1300001"}}},
        // Without a delimiter, a NUL byte is a byte like any.
        RecordsRow{"NoDelimiterNulInside", std::string("13\0\n1300001\n", 12), '\0',
                   {{"1", std::string("13\0", 3)}, {"2", "1300001"}}},
        // Not on every line: the one on most lines.
        RecordsRow{"UnevenCounts", "a,b,c\nd,e\n", ',', {{"1", "a", "b", "c"}, {"2", "d", "e"}}},
        RecordsRow{"QuotesHoldDelimitersAndLineEnds", "\"a,b\",\"c\"\"d\"\n\"e\r\nf\",g\nh,i\n", ',',
                   {{"1", "a,b", "c\"d"}, {"2", "e\r\nf", "g"}, {"4", "h", "i"}}},
        RecordsRow{"TextAfterTheClosingQuote", "\"a\"b,c\n", ',', {{"1", "ab", "c"}}},
        RecordsRow{"BlankLinesAndCrAlone", "\n\ra,b\r\r\nc,d\n\n", ',', {{"3", "a", "b"}, {"5", "c", "d"}}},
        RecordsRow{"EmptyFields", "a,,\n,,b\n", ',', {{"1", "a", "", ""}, {"2", "", "", "b"}}},
        RecordsRow{"Empty", "", '\0', {}}),
    [](const ::testing::TestParamInfo<RecordsRow>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(DelimitedText, QuoteNeverClosedRunsToTheEnd) {
  DelimitedReader reader("a,\"b\nc\n", ',');
  ASSERT_TRUE(reader.next());
  EXPECT_TRUE(reader.unclosedQuote());
  EXPECT_EQ(reader.line(), 1);
  EXPECT_EQ(reader.fields().back(), "b\nc\n");
  EXPECT_FALSE(reader.next());
}

}  // namespace
}  // namespace tarvex::test
