// The scan loop on its own, on every kernel this CPU runs, against the plain
// reference filter: texts of every shape and of one shape for many lines
// (the group paths), each prefix length and lookup kind, with and without
// exclude; a scan cut at every byte by the end of what was read (NeedMore,
// a CR LF cut in two) or by the end of its range, which the next scan
// continues; a NUL that ends the text.

#include <atomic>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "engine/filter/DigitPrefixTable.h"
#include "engine/filter/LineScan.h"
#include "engine/filter/SegmentLookup.h"
#include "tests/support/NumberTexts.h"
#include "tests/support/ReferenceFilter.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {
namespace {

// A text as a scan reads it: the bytes, then zeros for the scan's padding.
std::string padded(const std::string& text) { return text + std::string(kScanPadding, '\0'); }

// Lines of `length` digits (`digits` distinct leading ones) with one end,
// and now and then one of another shape: the group paths and their exits.
std::string oneShape(std::mt19937& random, std::size_t length, const char* end, int lines, bool odd) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    for (std::size_t d = 0; d < length; ++d) line += static_cast<char>('0' + random() % 3);
    if (odd && random() % 17 == 0) line = random() % 2 == 0 ? " " + line : line.substr(0, length / 2);
    text += line + end;
  }
  return text;
}

// Segments of `length` digits from the same three digits, so that about a
// third to all of oneShape's lines are kept; a letter makes the table the
// remembered one.
std::vector<std::string> segmentsOf(std::mt19937& random, std::size_t length, bool letter) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    std::string segment;
    for (std::size_t d = 0; d < length; ++d) segment += static_cast<char>('0' + random() % 3);
    lines.push_back(segment);
  }
  if (letter) lines.push_back(std::string(length, 'a'));
  return lines;
}

class LineScan : public TempFolder, public ::testing::WithParamInterface<ScanKernel> {
 protected:
  // Scans text[pos, end) of `bytes` (padded) as one worker would.
  ScanResult scan(const std::string& bytes, std::size_t pos, std::size_t end, std::size_t limit, bool endsText,
                  SegmentLookup& lookup, const ScanRules& rules, KeptLines& kept) {
    ScanText text;
    text.text = bytes.data();
    text.pos = pos;
    text.end = end;
    text.limit = limit;
    text.limitEndsText = endsText;
    std::atomic<bool> stop{false};
    return GetParam().scan(text, rules, lookup, kept, CancelToken(stop));
  }

  // The whole text in one scan equals the reference.
  void expectWhole(const std::string& text, const SegmentSet& segments, bool exclude) {
    SegmentLookup lookup(segments, segments.prefixLength());
    const ScanRules rules = ScanRules::of(lookup, segments.prefixLength(), exclude);
    KeptLines kept;
    const std::string bytes = padded(text);
    const ScanResult result = scan(bytes, 0, text.size(), text.size(), true, lookup, rules, kept);
    const std::string expected = referenceOutput(text, segments, FilterMode{exclude, false});
    ASSERT_EQ(visible(kept.bytes()), visible(expected)) << "text: " << visible(text).substr(0, 300);
    EXPECT_EQ(result.lines, static_cast<std::int64_t>(referenceLines(text).size()));
    // The range ends where the text does: either end says all was scanned.
    EXPECT_TRUE(result.end == ScanEnd::TextEnd || result.end == ScanEnd::PieceEnd);
  }
};

TEST_P(LineScan, EveryShapeAndLookupKindEqualsTheReference) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::string text = everyShape(seed, 400);
    for (const std::vector<std::string>& lines : kEverySegmentSet) {
      SegmentSet segments{TextOrder(std::locale::classic())};
      segments.addLines(lines);
      for (const bool exclude : {false, true}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", segments starting " + lines.front() + ", exclude " +
                     std::to_string(exclude));
        expectWhole(text, segments, exclude);
      }
    }
  }
}

TEST_P(LineScan, LinesOfOneShapeEqualTheReference) {
  std::mt19937 random(11);
  for (std::size_t prefix = 1; prefix <= 9; ++prefix) {
    for (std::size_t length = prefix; length <= 17; ++length) {
      for (const char* end : {"\n", "\r\n", "\r"}) {
        for (const bool letter : {false, true}) {
          SCOPED_TRACE("prefix " + std::to_string(prefix) + ", length " + std::to_string(length) + ", end " +
                       visible(end) + ", letter " + std::to_string(letter));
          SegmentSet segments{TextOrder(std::locale::classic())};
          segments.addLines(segmentsOf(random, prefix, letter));
          const std::string text = oneShape(random, length, end, 60, length % 3 == 0);
          expectWhole(text, segments, random() % 4 == 0);
        }
      }
    }
  }
}

// What was read ends at every byte: the scan stops at the line that goes on
// past it (NeedMore), and a second scan over the whole text from there
// gives the rest; the two together are the reference.
TEST_P(LineScan, ACutAtEveryByteOfWhatWasReadIsReadOnFromTheCut) {
  const std::string text = "13815030001\r\n13915030002\n\r138150300\r1381503\r\n\r\n 13815030003 \n1381503" +
                           std::string(70, '7') + "\r\n13815030004";
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines({"1381503", "1391503"});
  const std::string expected = referenceOutput(text, segments);
  const std::string whole = padded(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    SegmentLookup lookup(segments, 7);
    const ScanRules rules = ScanRules::of(lookup, 7, false);
    KeptLines kept;
    const std::string partial = padded(text.substr(0, cut));
    const ScanResult first = scan(partial, 0, text.size(), cut, false, lookup, rules, kept);
    ASSERT_EQ(first.end, ScanEnd::NeedMore);
    // Every line it took is whole in what was read, ends included.
    EXPECT_EQ(first.lines, static_cast<std::int64_t>(referenceLines(text.substr(0, first.pos)).size()));
    EXPECT_LE(first.pos, cut);
    const ScanResult rest = scan(whole, first.pos, text.size(), text.size(), true, lookup, rules, kept);
    EXPECT_NE(rest.end, ScanEnd::NeedMore);
    EXPECT_EQ(visible(kept.bytes()), visible(expected));
    EXPECT_EQ(first.lines + rest.lines, static_cast<std::int64_t>(referenceLines(text).size()));
  }
}

// A range ends at every byte: the scan takes the lines starting before it,
// and the next range goes on from where it stopped.
TEST_P(LineScan, ARangeEndingAtEveryByteIsContinuedByTheNext) {
  const std::string text = plainNumbers(3, 40) + "1381503\r\n\r\n";
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines(plainSegments());
  const std::string expected = referenceOutput(text, segments);
  const std::string bytes = padded(text);
  for (std::size_t end = 0; end <= text.size(); ++end) {
    SCOPED_TRACE("range ends at " + std::to_string(end));
    SegmentLookup lookup(segments, 7);
    const ScanRules rules = ScanRules::of(lookup, 7, false);
    KeptLines kept;
    const ScanResult first = scan(bytes, 0, end, text.size(), true, lookup, rules, kept);
    EXPECT_EQ(first.lines, static_cast<std::int64_t>(referenceLines(text.substr(0, end)).size()));
    const ScanResult rest = scan(bytes, first.pos, text.size(), text.size(), true, lookup, rules, kept);
    EXPECT_EQ(visible(kept.bytes()), visible(expected));
    EXPECT_EQ(first.lines + rest.lines, static_cast<std::int64_t>(referenceLines(text).size()));
  }
}

TEST_P(LineScan, ANulEndsTheText) {
  SegmentSet segments{TextOrder(std::locale::classic())};
  segments.addLines({"1381503"});
  for (const std::string& text : {std::string("13815030001\r\n13815\0" "030002\r\n13815030003\r\n", 36),
                                  std::string("13815030001\r\n\0" "13815030002\r\n", 27),
                                  std::string("\0" "13815030001\n", 13)}) {
    SCOPED_TRACE(visible(text));
    expectWhole(text, segments, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LineScan, ::testing::ValuesIn(scanKernels()),
                         [](const ::testing::TestParamInfo<ScanKernel>& paramInfo) {
                           return std::string(paramInfo.param.name);
                         });

}  // namespace
}  // namespace tarvex::test
