// The number forms (NumberForm.h): the national reading, the fields of a
// record, the delimiter found from the first lines, and whole runs in each
// form, in memory and streamed in pieces smaller than a line, with every
// kernel; the counts and the split reading the number each kept line was
// compared by; odd lines among many of one shape (the groups and the
// record loop) and a scan cut at every byte of what was read; the hint for
// a run that kept nothing.

#include <atomic>
#include <initializer_list>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "engine/filter/FilterRun.h"
#include "engine/filter/FormHint.h"
#include "engine/filter/LineScan.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/StreamRun.h"
#include "engine/lists/DistinctLines.h"
#include "engine/reports/SegmentCounts.h"
#include "engine/text/NationalNumber.h"
#include "engine/text/RecordFields.h"
#include "tests/support/ReferenceForms.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

// --- the national reading ---------------------------------------------------

struct NationalRow {
  const char* text;
  const char* number;  // "": none
};

void PrintTo(const NationalRow& row, std::ostream* os) { *os << visible(row.text); }

class NationalReading : public ::testing::TestWithParam<NationalRow> {};

TEST_P(NationalReading, GivesTheElevenDigitsOrNothing) {
  const NationalRow& row = GetParam();
  char out[kNationalDigits];
  const bool read = readNationalNumber(row.text, out);
  EXPECT_EQ(read ? std::string(out, kNationalDigits) : std::string(), row.number);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NationalReading,
    ::testing::Values(NationalRow{"13815030001", "13815030001"}, NationalRow{"+86 138 1503 0001", "13815030001"},
                      NationalRow{"0086-13815030001", "13815030001"}, NationalRow{"8613815030001", "13815030001"},
                      NationalRow{"(+86)138-1503-0001", "13815030001"}, NationalRow{"138.1503.0001", "13815030001"},
                      NationalRow{"[138] 1503 0001", "13815030001"},
                      NationalRow{"\xef\xbc\x88+86\xef\xbc\x89 13815030001", "13815030001"},  // （+86） in UTF-8
                      NationalRow{"\xa3\xa8+86\xa3\xa9 13815030001", "13815030001"},          // the same in GB18030
                      NationalRow{"+8613815030001", "13815030001"},
                      // No national number: each stays as written.
                      NationalRow{"+86", ""}, NationalRow{"8613815", ""}, NationalRow{"+1 650 253 0000", ""},
                      NationalRow{"+13815030001", ""}, NationalRow{"+0086 13815030001", ""},
                      NationalRow{"138 1503 000", ""}, NationalRow{"23815030001", ""},
                      NationalRow{"86 23815030001", ""}, NationalRow{"0086 238 1503 0001", ""},
                      NationalRow{"138150300012", ""}, NationalRow{"138 1503 0001 +", ""},
                      NationalRow{"\xe7\x94\xb5\xe8\xaf\x9d\xef\xbc\x9a" "13815030001", ""},  // 电话：
                      NationalRow{"1381503000l", ""}, NationalRow{"138\t1503\t0001", ""}, NationalRow{"", ""},
                      NationalRow{"\xef\xbc\x88", ""}, NationalRow{"\xa3", ""}));

// --- the fields of a record -----------------------------------------------

struct FieldRow {
  const char* name;
  std::string record;
  std::size_t n;
  char delimiter;
  std::optional<std::string> field;
};

void PrintTo(const FieldRow& row, std::ostream* os) { *os << row.name; }

class RecordFieldTable : public ::testing::TestWithParam<FieldRow> {};

TEST_P(RecordFieldTable, FieldAsItStandsUnquoted) {
  const FieldRow& row = GetParam();
  std::string scratch;
  const std::optional<std::string_view> field = recordField(row.record, row.n, row.delimiter, scratch);
  ASSERT_EQ(field.has_value(), row.field.has_value());
  if (field) {
    EXPECT_EQ(visible(*field), visible(*row.field));
  }
}

// 王 in GB18030 is CD F5; 酤 is DC A7 (no '|'), 蓉 is C8 7C: its second byte is '|'.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFieldTable,
    ::testing::Values(
        FieldRow{"Plain", "张三,13815030001,南京", 2, ',', "13815030001"},
        FieldRow{"Last", "张三,13815030001,南京", 3, ',', "南京"},
        FieldRow{"Fewer", "张三,13815030001,南京", 4, ',', std::nullopt},
        FieldRow{"QuotedDelimiter", "\"王,五\",13815030001", 2, ',', "13815030001"},
        FieldRow{"QuotedItself", "\"王,五\",13815030001", 1, ',', "王,五"},
        FieldRow{"DoubledQuotes", "\"say \"\"hi\"\"\",x", 1, ',', "say \"hi\""},
        FieldRow{"TextAfterTheClosingQuote", "\"a,b\"c,d", 1, ',', "a,bc"},
        FieldRow{"QuoteLeftOpen", "\"a,b", 1, ',', "a,b"},
        FieldRow{"QuoteInsideAFieldIsAQuote", "a\"b,c", 1, ',', "a\"b"},
        FieldRow{"QuotedNumber", "x,\" 13815030001 \"", 2, ',', " 13815030001 "},
        FieldRow{"EmptyFields", ",,13815030001", 3, ',', "13815030001"},
        FieldRow{"EmptyMiddle", "a,,b", 2, ',', ""},
        FieldRow{"TrailingDelimiter", "a,", 2, ',', ""},
        FieldRow{"EmptyRecord", "", 1, ',', ""},
        FieldRow{"EmptyRecordSecond", "", 2, ',', std::nullopt},
        FieldRow{"Tab", "a\t13815030001", 2, '\t', "13815030001"},
        FieldRow{"Semicolon", "a;b;13815030001", 3, ';', "13815030001"},
        FieldRow{"NoDelimiterOneField", "a,b", 1, '\0', "a,b"},
        FieldRow{"NoDelimiterNoSecond", "a,b", 2, '\0', std::nullopt},
        FieldRow{"Utf8BarAfterAHighByte", "张三|13815030001", 2, '|', "13815030001"},
        FieldRow{"Gb18030BarInsideACharacter", "\xc8\x7c\xcd\xf5|13815030001", 2, '|', "13815030001"},
        FieldRow{"Gb18030BarInsideFirstField", "\xc8\x7c\xcd\xf5|13815030001", 1, '|',
                 "\xc8\x7c\xcd\xf5"},
        FieldRow{"Gb18030FourByteCharacter", "\x81\x30\x81\x30|13815030001", 2, '|', "13815030001"},
        FieldRow{"Gb18030CommaNeverInside", "\xc8\x7c,13815030001", 2, ',', "13815030001"}),
    [](const ::testing::TestParamInfo<FieldRow>& paramInfo) { return std::string(paramInfo.param.name); });

struct GuessRow {
  const char* name;
  std::string text;
  char delimiter;
};

void PrintTo(const GuessRow& row, std::ostream* os) { *os << row.name; }

class DelimiterGuess : public ::testing::TestWithParam<GuessRow> {};

TEST_P(DelimiterGuess, FromTheFirstLines) { EXPECT_EQ(guessRecordDelimiter(GetParam().text), GetParam().delimiter); }

INSTANTIATE_TEST_SUITE_P(
    Rows, DelimiterGuess,
    ::testing::Values(GuessRow{"Comma", "姓名,手机,城市\r\n\"王,五\",13815030001,南京\r\n李四,13915030002,上海\r\n", ','},
                      GuessRow{"Tab", "a\tb\r\nc\td\r\n", '\t'},
                      GuessRow{"SemicolonOverCommaInNames", "a,b;1;x\r\nc;2;y\r\nd;3;z\r\n", ';'},
                      GuessRow{"Bar", "a|1\nb|2\n", '|'},
                      GuessRow{"Gb18030TrailBarsAreNoDelimiters", "\xc8\x7c\xc8\x7c,1\n\xc8\x7c,2\n", ','},
                      GuessRow{"NoneInNumbers", "13815030001\r\n13915030002\r\n", '\0'},
                      GuessRow{"BlankLinesAside", "\r\n\r\na,1\r\n\r\nb,2\r\n", ','},
                      GuessRow{"OneLineInThree", "a,1\nb\nc\n", '\0'},
                      GuessRow{"Empty", "", '\0'}),
    [](const ::testing::TestParamInfo<GuessRow>& paramInfo) { return std::string(paramInfo.param.name); });

// --- whole runs in each form -----------------------------------------------

struct FormRow {
  const char* name;
  std::string numbers;
  std::vector<std::string> segments;
  NumberForm form;
  bool exclude;
  std::string output;
};

void PrintTo(const FormRow& row, std::ostream* os) { *os << row.name; }

NumberForm national(bool normalize = false) {
  NumberForm form;
  form.national = true;
  form.normalize = normalize;
  return form;
}

NumberForm column(std::size_t n, char delimiter = '\0', bool isNational = false, bool normalize = false) {
  NumberForm form;
  form.column = n;
  form.delimiter = delimiter;
  form.national = isNational;
  form.normalize = normalize;
  return form;
}

const std::string kContacts =
    "+86 138 1503 0001\r\n0086-13815030002\r\n8613815030003\r\n(+86)138-1503-0004\r\n 13915030005 \r\n"
    "+86\r\n8613815\r\n+1 650 253 0000\r\n电话：13815030006\r\n1381503abc\r\n";

// Runs a numbers file in memory (unless excluding, which only a stream
// does) and streamed, on each kernel, whole and in pieces of the given
// sizes: each must write `expected` and examine every line.
class FormRunFolder : public TempFolder {
 protected:
  void expectEveryRunWrites(const std::string& numbersPath, const SegmentSet& segments, const FilterMode& mode,
                            const std::string& expected, std::initializer_list<std::size_t> pieceSizes) {
    LineList list;
    list.load(numbersPath);
    NumbersStream stream;
    stream.open(numbersPath);
    for (const ScanKernel& kernel : scanKernels()) {
      for (const std::size_t pieceBytes : pieceSizes) {
        SCOPED_TRACE(std::string(kernel.name) + ", pieces of " + std::to_string(pieceBytes));
        StreamSplit split;
        split.kernel = &kernel;
        split.pieceBytes = pieceBytes;
        split.threads = 2;
        std::atomic<std::int32_t> processed{0};
        std::atomic<bool> stop{false};
        if (!mode.exclude) {
          KeptLines kept;
          runFilter(list, segments, kept, path("list.txt"), processed, CancelToken(stop), split,
                    FileEnv::standard(), mode.form);
          EXPECT_EQ(visible(readFile(path("list.txt"))), visible(expected));
          EXPECT_EQ(processed.load(), list.count());
        }
        const StreamTotals totals = streamFilter(stream, segments, path("stream.txt"), processed,
                                                 CancelToken(stop), split, mode);
        EXPECT_EQ(visible(readFile(path("stream.txt"))), visible(expected));
        EXPECT_EQ(totals.lines, list.count());
      }
    }
  }
};

class FormRuns : public FormRunFolder, public ::testing::WithParamInterface<FormRow> {};

// In memory and streamed, whole and in pieces of a few bytes (every line
// longer than a piece), on each kernel: the same bytes.
TEST_P(FormRuns, EveryRunWritesTheSame) {
  const FormRow& row = GetParam();
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(row.segments);
  const std::string numbersPath = writeFile("numbers.txt", row.numbers);
  FilterMode mode;
  mode.exclude = row.exclude;
  mode.form = row.form;
  expectEveryRunWrites(numbersPath, segments, mode, row.output, {RunSplit::kDefaultPieceBytes, 5});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FormRuns,
    ::testing::Values(
        // The plain form keeps none of a contact export's lines but the
        // bare number (and a line whose first characters match).
        FormRow{"PlainKeepsOnlyBareNumbers", kContacts, {"1381503", "1391503"}, {}, false,
                "13915030005\r\n1381503abc\r\n"},
        FormRow{"NationalWritesTheLinesAsWritten", kContacts, {"1381503", "1391503"}, national(), false,
                "+86 138 1503 0001\r\n0086-13815030002\r\n8613815030003\r\n(+86)138-1503-0004\r\n13915030005\r\n"
                "1381503abc\r\n"},
        FormRow{"NationalNormalized", kContacts, {"1381503", "1391503"}, national(true), false,
                "13815030001\r\n13815030002\r\n13815030003\r\n13815030004\r\n13915030005\r\n1381503abc\r\n"},
        FormRow{"NationalExclude", kContacts, {"1381503", "1391503"}, national(), true,
                "+86\r\n8613815\r\n+1 650 253 0000\r\n电话：13815030006\r\n"},
        // Lines of one shape (taken together by the AVX2 kernel) and lines
        // that differ from it in a byte, the country code or the first digit.
        FormRow{"NationalLinesOfOneShape",
                "\r\n+86 138 1503 0001\r\n+86 139 1503 0002\r\n+86 138-1503 0003\r\n+87 138 1503 0004\r\n"
                "+86 238 1503 0005\r\n\r\n+86 138 1503 0006\r\n+86 138 1503 00071\r\n+86 138 1503 000\r\n",
                {"1381503", "1391503"}, national(true), false,
                "13815030001\r\n13915030002\r\n13815030003\r\n13815030006\r\n"},
        // The header first, records whole; quoted names hold commas.
        FormRow{"ColumnWithHeader",
                "姓名,手机,城市\r\n\"王,五\",13815030001,南京\r\n李四,13715030002,上海\r\n\"赵\"\"六\",13915030003,北京\r\n",
                {"1381503", "1391503"}, column(2), false,
                "姓名,手机,城市\r\n\"王,五\",13815030001,南京\r\n\"赵\"\"六\",13915030003,北京\r\n"},
        FormRow{"ColumnNormalizedHeaderIsItsField", "姓名,手机\r\n王五,13815030001\r\n", {"1381503"},
                column(2, '\0', false, true), false, "手机\r\n13815030001\r\n"},
        FormRow{"ColumnWithoutHeader", "王五,13815030001\r\n李四,13715030002\r\n", {"1381503"}, column(2), false,
                "王五,13815030001\r\n"},
        FormRow{"ColumnNational", "王五;+86 138 1503 0001\n李四;(0086)13715030002\n", {"1381503"},
                column(2, '\0', true), false, "王五;+86 138 1503 0001\r\n"},
        FormRow{"ColumnNationalNormalized", "王五;+86 138 1503 0001\n李四;13815030003\n", {"1381503"},
                column(2, ';', true, true), false, "13815030001\r\n13815030003\r\n"},
        // Records the quick path takes and those it leaves: empty fields
        // before the number, a quoted field with a delimiter, a doubled
        // quote, a quoted number, blanks to trim, a record past 64 bytes.
        FormRow{"ColumnRecordsOfEveryKind",
                "a,,13815030001\n\"b,c\",x,13815030002\n\"d\"\"e\",x,13815030003\nf,x,\"13815030004\"\n"
                " g,x, 13815030005 \n" + std::string(70, 'h') + ",x,13815030006\nk,x,13715030007\n,,13815030008\n"
                "m,x\n\"n,x,13815030009\n",
                {"1381503"}, column(3, ','), false,
                "a,,13815030001\r\n\"b,c\",x,13815030002\r\n\"d\"\"e\",x,13815030003\r\nf,x,\"13815030004\"\r\n"
                "g,x, 13815030005\r\n" + std::string(70, 'h') + ",x,13815030006\r\n,,13815030008\r\n"},
        // Short records are compared as an empty number: kept only by exclude.
        FormRow{"ShortRecordsExcluded", "a,13815030001\nb\n\nc,13715030002\n", {"1381503"}, column(2), true,
                "b\r\n\r\nc,13715030002\r\n"},
        // Normalized, such a record is written as its empty number.
        FormRow{"ShortRecordsNormalizedExcluded", "a,13815030001\nb\n", {"1381503"}, column(2, ',', false, true),
                true, "\r\n"},
        FormRow{"EmptyFieldIsNoNumber", "x,13715030000\na,,13815030001\n", {"1381503"}, column(2), false, ""},
        FormRow{"TabRecordKeepsItsLeadingEmptyField", "\t13815030001\tx\r\n", {"1381503"}, column(2, '\t'), false,
                "\t13815030001\tx\r\n"},
        // GB18030 bytes: 蓉 (C8 7C) holds a '|' that splits nothing.
        FormRow{"Gb18030Bars", "\xc8\x7c\xcd\xf5|13815030001|\xc4\xcf\xbe\xa9\r\n\xc8\x7c|13715030002\r\n",
                {"1381503"}, column(2, '|'), false, "\xc8\x7c\xcd\xf5|13815030001|\xc4\xcf\xbe\xa9\r\n"},
        // A NUL ends the text, as in every run.
        FormRow{"NulEndsTheText", std::string("a,13815030001\r\nb,138\0" "15030002\r\nc,13815030003\r\n", 46),
                {"1381503"}, column(2), false, "a,13815030001\r\n"},
        // A header alone, and a header longer than the pieces.
        FormRow{"HeaderAlone", "name,phone", {"1381503"}, column(2), false, "name,phone\r\n"},
        FormRow{"LongHeader", std::string(300, 'h') + ",phone\r\nx,13815030001\r\n", {"1381503"}, column(2), false,
                std::string(300, 'h') + ",phone\r\nx,13815030001\r\n"}),
    [](const ::testing::TestParamInfo<FormRow>& paramInfo) { return std::string(paramInfo.param.name); });

// --- odd lines among many of one shape ---------------------------------------

// A run of national lines of one shape goes in groups, a run of records one
// after another from one look at their bytes; each row puts its odd lines
// among many common ones (their '#' the digits of a few numbers), after 1,
// 2, ... 12 of them so that an odd line falls at every place of a group,
// and every run, in pieces that cut groups too, writes what the reference
// writes.
struct ShapeRow {
  const char* name;
  std::string common;  // one line, its end included
  std::string odd;     // lines put among them
  std::vector<std::string> segments;
  NumberForm form;
  bool exclude;
};

void PrintTo(const ShapeRow& row, std::ostream* os) { *os << row.name; }

std::string withDigits(std::string pattern, const std::string& number) {
  std::size_t k = 0;
  for (char& c : pattern) {
    if (c == '#') c = number[k++ % number.size()];
  }
  return pattern;
}

std::string amongCommonLines(const ShapeRow& row) {
  static const std::vector<std::string> kNumbers = {"13815030001", "13715030002", "13915030003", "13815039999"};
  std::string text;
  std::size_t n = 0;
  for (std::size_t run = 1; run <= 12; ++run) {
    for (std::size_t i = 0; i < run; ++i) text += withDigits(row.common, kNumbers[n++ % kNumbers.size()]);
    text += row.odd;
  }
  for (std::size_t i = 0; i < 20; ++i) text += withDigits(row.common, kNumbers[n++ % kNumbers.size()]);
  return text;
}

class FormRunsOfOneShape : public FormRunFolder, public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(FormRunsOfOneShape, WriteWhatTheReferenceWrites) {
  const ShapeRow& row = GetParam();
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(row.segments);
  const std::string text = amongCommonLines(row);
  const std::string numbersPath = writeFile("numbers.txt", text);
  FilterMode mode;
  mode.exclude = row.exclude;
  mode.form = row.form;
  const std::string expected = referenceFormOutput(text, segments, mode);
  expectEveryRunWrites(numbersPath, segments, mode, expected, {RunSplit::kDefaultPieceBytes, 100, 333});
}

const std::vector<std::string> kSegments = {"1381503", "1391503"};
// A letter among the segments: the table remembers each prefix's answer.
const std::vector<std::string> kSegmentsWithALetter = {"1381503", "1391503", "138150a"};

INSTANTIATE_TEST_SUITE_P(
    Rows, FormRunsOfOneShape,
    ::testing::Values(
        // Another first digit, country code, separator, a letter, an LF
        // among CR LFs, a longer and a shorter line, blanks to trim.
        ShapeRow{"NationalOddLines", "+86 ### #### ####\r\n",
                 "+86 238 1503 0001\r\n+87 138 1503 0001\r\n+86-138 1503 0001\r\n+86 138 1503 000x\r\n"
                 "+86 138 1503 0001\n+86 138 1503 00011\r\n+86 138 1503 001\r\n +86 138 1503 0001\r\n",
                 kSegments, national(), false},
        ShapeRow{"NationalNormalizedExcluded", "+86 ### #### ####\r\n", "+86 238 1503 0001\r\n0086 138 1503 0001\r\n",
                 kSegments, national(true), true},
        ShapeRow{"NationalLfLinesAndALoneCr", "0086 ###-####-####\n", "0086 138-1503-0001\r0086 138-1503-0001\r\n",
                 kSegments, national(), false},
        ShapeRow{"NationalLinesOf32Bytes", "[0086] -- (###) -- [####] - ####\r\n", "8613815030001\r\n", kSegments,
                 national(), false},
        ShapeRow{"NationalKeyDigitsFarApart", "#  #  #  #  #  #  #  #  #  #  #\r\n", "1 3 8 1 5 0 3 0 0 0 1\r\n",
                 kSegments, national(), false},
        ShapeRow{"NationalRememberedTable", "+86 ### #### ####\r\n", "+86 138 150a 0001\r\n", kSegmentsWithALetter,
                 national(), false},
        // Records of 31 to 33 and 63 to 65 bytes, a quote after the number,
        // a doubled quote before it, an empty field, blanks in the field and
        // at the end, a lone CR and a CR before a CR LF.
        ShapeRow{"ColumnOddRecords", "\"王伟\",###########,南京\r\n",
                 "\"" + std::string(15, 'x') + "\",13815030001,y\r\n\"" + std::string(16, 'x') + "\",13815030001,y\r\n\"" +
                     std::string(17, 'x') + "\",13815030001,y\r\n\"" + std::string(47, 'x') + "\",13815030001,y\r\n\"" +
                     std::string(48, 'x') + "\",13815030001,y\r\n\"" + std::string(49, 'x') +
                     "\",13815030001,y\r\n\"王\",13815030001,\"南,京\"\r\n\"王\"\"伟\",13815030001,南京\r\n"
                     "\"王\",,13815030001\r\n\"王\", 13815030001 ,南京\r\n\"王\",13815030001,南京 \r\n"
                     "\"王\",13815030001\r\"王\",13815030001\r\r\n\"王,伟\",13815030001\r\n\"王\"x,13815030001\r\n"
                     "\"王\"\",13815030001\",13715030002\r\n",
                 kSegments, column(2, ','), false},
        ShapeRow{"ColumnNationalNormalizedExcluded", "王;+86 ### #### ####\n", "王;+86 238 1503 0001\n李;x\n", kSegments,
                 column(2, ';', true, true), true},
        // 蓉 in GB18030 is C8 7C: its '|' splits nothing.
        ShapeRow{"ColumnGb18030Bars", "\xc8\x7c\xcd\xf5|###########|x\r\n", "a|13815030001|b\r\n\xc8\x7c|x|13815030001\r\n",
                 kSegments, column(2, '|'), false},
        ShapeRow{"ColumnRememberedTable", "a\t###########\r\n", "a\t138150a0001\r\n", kSegmentsWithALetter,
                 column(2, '\t'), false},
        // The number first, third and fifth, written as compared: a field
        // as long as the key and one shorter, blanks before and after it, a
        // record of one field, fewer fields, a quote opened and not closed
        // before a record with quotes.
        ShapeRow{"ColumnFirstNormalized", "###########,王伟,南京\r\n",
                 " 13815030001,x\r\n1381503,x\r\n138150,x\r\n13815030001\r\n13815030001 ,x\r\n13815030001\t,x\r\n",
                 kSegments, column(1, ',', false, true), false},
        ShapeRow{"ColumnThirdNormalized", "王;13715030002;###########\n",
                 "\"王;伟\";南京;13815030001\n王;南京;13815030001 ;x\n王;南京;138150\n王;南京\n王;\"南京\n\"王\";x;13815030001\n",
                 kSegments, column(3, ';', false, true), false},
        ShapeRow{"ColumnFifthExcluded", "a\tb\tc\td\t###########\r\n",
                 "a\tb\tc\t13815030001\r\n\"a\tb\"\tc\td\te\t13815030001  \tf\r\na\tb\tc\td\t1381503\r\n", kSegments,
                 column(5, '\t', false, true), true},
        // A NUL right after a record ends the text there.
        ShapeRow{"ColumnNulEndsTheText", "王,###########\r\n", std::string("王,13815030001\0王,13815030001\r\n", 33),
                 kSegments, column(2, ','), false},
        // A digit for the delimiter: the number's field ends at that digit.
        ShapeRow{"ColumnDigitDelimiter", "x5###########5y\r\n", "x513815030001\r\n", kSegments, column(2, '5'),
                 false}),
    [](const ::testing::TestParamInfo<ShapeRow>& paramInfo) { return std::string(paramInfo.param.name); });

// --- a form scan cut by the end of what was read -------------------------------

// What was read ends at every byte of many lines of one shape (the groups
// and the record loop run up to the cut, a CR LF cut in two among them):
// the scan stops at the line that goes on past it, and a second scan from
// there gives the rest; the two together are the reference.
struct CutRow {
  const char* name;
  std::string common;  // as ShapeRow's
  NumberForm form;
};

void PrintTo(const CutRow& row, std::ostream* os) { *os << row.name; }

class FormScanCut : public ::testing::TestWithParam<CutRow> {};

TEST_P(FormScanCut, AtEveryByteIsReadOnFromTheCut) {
  const CutRow& row = GetParam();
  std::string text;
  for (const char* number : {"13815030001", "13715030002", "13915030003", "13815039999", "13815030005", "13815030006",
                             "13915030007", "13815030008", "13715030009", "13815030010", "13815030011", "13815030012"}) {
    text += withDigits(row.common, number);
  }
  text += "13815030013";  // no line end: every cut leaves a line unread
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(kSegments);
  FilterMode mode;
  mode.form = row.form;
  const std::string expected = referenceFormOutput(text, segments, mode);
  const auto lineCount = static_cast<std::int64_t>(referenceLines(text).size());
  const std::string whole = text + std::string(kScanPadding, '\0');
  std::atomic<bool> stop{false};
  for (const ScanKernel& kernel : scanKernels()) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(std::string(kernel.name) + ", cut at " + std::to_string(cut));
      SegmentLookup lookup(segments, 7);
      const ScanRules rules = ScanRules::of(lookup, 7, false, &row.form);
      KeptLines kept;
      const std::string partial = text.substr(0, cut) + std::string(kScanPadding, '\0');
      const ScanResult first =
          kernel.scan(ScanText{partial.data(), 0, text.size(), cut, false}, rules, lookup, kept, CancelToken(stop));
      ASSERT_EQ(first.end, ScanEnd::NeedMore);
      EXPECT_LE(first.pos, cut);
      const ScanResult rest = kernel.scan(ScanText{whole.data(), first.pos, text.size(), text.size(), true}, rules,
                                          lookup, kept, CancelToken(stop));
      EXPECT_EQ(visible(kept.bytes()), visible(expected));
      EXPECT_EQ(first.lines + rest.lines, lineCount);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FormScanCut,
                         ::testing::Values(CutRow{"National", "+86 ### #### ####\r\n", national()},
                                           CutRow{"Column", "\"王伟\",###########,南京\r\n", column(2, ',')},
                                           CutRow{"ColumnLf", "王伟;###########;南京\n", column(2, ';')}),
                         [](const ::testing::TestParamInfo<CutRow>& paramInfo) {
                           return std::string(paramInfo.param.name);
                         });

// --- what the counts and --unique see ---------------------------------------

TEST(KeptNumbers, CountsReadTheComparedNumberUniqueWhatIsWritten) {
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines({"1381503", "1391503"});
  KeptLines kept;
  kept.append("+86 138 1503 0001", "13815030001");
  kept.append("0086 139 1503 0002", "13915030002");
  kept.append("+86 138 1503 0001", "13815030001");
  kept.append("8613815030001", "13815030001");
  EXPECT_EQ(countKeptBySegment(segments, kept), (std::vector<std::int32_t>{3, 1}));
  DistinctLines distinct;
  KeptLines once;
  distinct.keepNew(kept, once);
  EXPECT_EQ(visible(once.bytes()), visible("+86 138 1503 0001\r\n0086 139 1503 0002\r\n8613815030001\r\n"));
  EXPECT_EQ(countKeptBySegment(segments, once), (std::vector<std::int32_t>{2, 1}));
}

// --- the hint ---------------------------------------------------------------

struct HintRow {
  const char* name;
  std::string text;
  std::int64_t examined;
  NumberForm used;
  std::optional<NumberForm> hint;
};

void PrintTo(const HintRow& row, std::ostream* os) { *os << row.name; }

class Hint : public ::testing::TestWithParam<HintRow> {};

TEST_P(Hint, NamesTheFormMostLinesNeed) {
  const HintRow& row = GetParam();
  const std::optional<NumberForm> hint = formHint(row.text, row.examined, row.used);
  ASSERT_EQ(hint.has_value(), row.hint.has_value());
  if (hint) {
    EXPECT_EQ(hint->national, row.hint->national);
    EXPECT_EQ(hint->column, row.hint->column);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Hint,
    ::testing::Values(
        HintRow{"Contacts", "+86 138 1503 0001\r\n0086-13815030002\r\nx\r\n", 3, {}, national()},
        HintRow{"HalfIsNotMore", "+86 138 1503 0001\r\nx\r\n", 2, {}, std::nullopt},
        HintRow{"BareNumbersNeedNoForm", "13815030001\r\n13915030002\r\n", 2, {}, std::nullopt},
        HintRow{"AlreadyNational", "+86 138 1503 0001\r\n", 1, national(), std::nullopt},
        HintRow{"Csv", "姓名,手机,城市\r\n张三,13815030001,南京\r\n李四,13915030002,上海\r\n", 3, {}, column(2)},
        HintRow{"CsvOfContacts", "张三;+86 138 1503 0001\n李四;+86 139 1503 0002\n", 2, {}, column(2, '\0', true)},
        HintRow{"AlreadyAColumn", "张三,13815030001\n李四,13915030002\n", 2, column(1), std::nullopt},
        HintRow{"OnlyTheLinesExamined", "张三,13815030001\nx\ny\n", 1, {}, column(2)},
        HintRow{"NothingExamined", "张三,13815030001\n", 0, {}, std::nullopt},
        HintRow{"Letters", "abc\r\ndef\r\n", 2, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<HintRow>& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
