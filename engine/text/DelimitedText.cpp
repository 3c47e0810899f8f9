/*
 * Guesses which character separates the columns of a text, and reads a text record by record. The
 * guess samples the first lines and prefers a delimiter that stands equally often in each of them.
 * The reader keeps its position between calls; each call drops the previous fields, skips blank
 * lines and cuts one record, following quotes across line ends. Fields are views into the text,
 * except where a quoted one must be rebuilt in storage that the next call clears.
 */
#include "engine/text/DelimitedText.h"

#include <array>

namespace tarvex {

namespace {

constexpr std::array<char, 4> kDelimiters = {',', '\t', ';', '|'};
// Enough lines to tell a delimiter from a character that happens to stand
// in one of them.
constexpr int kSampleLines = 20;

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

char guessDelimiter(std::string_view text) {
  // Per sampled line, how often each delimiter stands outside quotes.
  std::vector<std::array<int, kDelimiters.size()>> lines;
  std::array<int, kDelimiters.size()> counts{};
  bool quoted = false;
  bool blank = true;
  // The step past the end acts as a line end, so a last line without one is sampled too, unless a
  // quote is still open.
  for (std::size_t i = 0; i <= text.size() && static_cast<int>(lines.size()) < kSampleLines; ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    // A doubled quote flips this twice and so changes nothing.
    if (c == '"') quoted = !quoted;
    if (!quoted && isLineEnd(c)) {
      if (!blank) lines.push_back(counts);
      counts = {};
      blank = true;
      continue;
    }
    if (c != ' ') blank = false;
    if (quoted) continue;
    for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
      if (c == kDelimiters[d]) ++counts[d];
    }
  }
  char best = '\0';
  int bestCount = 0;
  for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
    if (lines.empty() || lines.front()[d] == 0) continue;
    bool even = true;
    for (const auto& line : lines) even = even && line[d] == lines.front()[d];
    // Strictly greater, so a tie goes to the earlier entry of kDelimiters. For the lines a;b,c;d
    // and e;f;g the comma counts 1 and 0 and drops out, while the semicolon counts 2 and 2 and
    // wins.
    if (even && lines.front()[d] > bestCount) {
      best = kDelimiters[d];
      bestCount = lines.front()[d];
    }
  }
  if (best != '\0') return best;
  // No delimiter is even, so the one found on the most lines is taken; with none on any line the
  // result stays the null character.
  int mostLines = 0;
  for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
    int withIt = 0;
    for (const auto& line : lines) withIt += line[d] > 0 ? 1 : 0;
    if (withIt > mostLines) {
      best = kDelimiters[d];
      mostLines = withIt;
    }
  }
  return best;
}

bool DelimitedReader::next() {
  fields_.clear();
  unescaped_.clear();
  unclosedQuote_ = false;
  // Blank lines are no records.
  while (pos_ < text_.size() && isLineEnd(text_[pos_])) {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++nextLine_;
  }
  if (pos_ >= text_.size()) return false;
  line_ = nextLine_;
  const std::size_t size = text_.size();
  // Without a delimiter a line is one field, whatever bytes it holds.
  const bool delimited = delimiter_ != '\0';
  const auto fieldEnds = [&](char c) { return isLineEnd(c) || (delimited && c == delimiter_); };
  // pos_ is inside the text at the top of each pass: checked above for the first field, and after
  // each delimiter for the next.
  for (;;) {
    // One field from pos_.
    if (text_[pos_] == '"') {
      ++pos_;
      const std::size_t start = pos_;
      bool doubled = false;
      std::size_t end = std::string_view::npos;
      while (pos_ < size) {
        const char c = text_[pos_];
        if (c == '"') {
          if (pos_ + 1 < size && text_[pos_ + 1] == '"') {
            doubled = true;
            pos_ += 2;
            continue;
          }
          end = pos_++;
          break;
        }
        // A CR LF pair inside quotes counts once, at its LF, so later records still get the right
        // line_.
        if (c == '\n' || (c == '\r' && !(pos_ + 1 < size && text_[pos_ + 1] == '\n'))) ++nextLine_;
        ++pos_;
      }
      if (end == std::string_view::npos) {
        unclosedQuote_ = true;
        end = size;
      }
      std::string_view field = text_.substr(start, end - start);
      // Text after the closing quote up to the delimiter belongs to the field.
      const std::size_t after = pos_;
      while (pos_ < size && !fieldEnds(text_[pos_])) ++pos_;
      // Only a doubled quote or text after the closing quote needs a copy: "a""b"c becomes a"bc.
      if (doubled || pos_ > after) {
        std::string& own = unescaped_.emplace_back();
        for (std::size_t i = 0; i < field.size(); ++i) {
          own += field[i];
          if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
        }
        own.append(text_.substr(after, pos_ - after));
        field = own;
      }
      fields_.push_back(field);
    } else {
      const std::size_t start = pos_;
      while (pos_ < size && !fieldEnds(text_[pos_])) ++pos_;
      fields_.push_back(text_.substr(start, pos_ - start));
    }
    if (pos_ >= size) return true;
    if (!isLineEnd(text_[pos_])) {
      ++pos_;
      if (pos_ >= size || isLineEnd(text_[pos_])) {
        fields_.emplace_back();  // a trailing delimiter ends with an empty field
        break;
      }
      continue;
    }
    break;
  }
  // The record's line end.
  if (pos_ < size) {
    if (text_[pos_] == '\r' && pos_ + 1 < size && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++nextLine_;
  }
  return true;
}

}  // namespace tarvex
