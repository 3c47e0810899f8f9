/*
 * Splits a single delimited record into fields on demand, and guesses which delimiter a text uses.
 * Reading a field and counting fields both run a fresh walker from the record's start, so the same
 * quoting rules hold for each. The guess samples the first lines that aren't blank and counts
 * their fields with that walker for every candidate delimiter.
 */
#include "engine/text/RecordFields.h"

#include <array>
#include <map>
#include <vector>

#include "engine/text/Gb18030.h"

namespace tarvex {

namespace {

constexpr std::array<char, 4> kDelimiters = {',', '\t', ';', '|'};
constexpr int kSampleLines = 20;

bool hasHighByte(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Walks a record field by field.
class FieldWalker {
 public:
  // Only '|' (0x7C) can be the second byte of a GB18030 character; comma, tab and semicolon lie
  // outside its trail ranges. UTF-8 uses only high bytes in its longer sequences, so it needs no
  // special stepping.
  FieldWalker(std::string_view record, char delimiter)
      : record_(record),
        delimiter_(delimiter),
        gb18030_(delimiter == '|' && hasHighByte(record) && !isUtf8(record)) {}

  // Past the next field; false when there is none. With `value`, the
  // field's text (unquoted, in `scratch` where it must be).
  bool next(std::string_view* value, std::string& scratch) {
    if (done_) return false;
    const std::size_t size = record_.size();
    const std::size_t start = pos_;
    if (pos_ < size && record_[pos_] == '"') {
      ++pos_;
      bool doubled = false;
      // Stays at the record's end when no closing quote comes, so the field then takes all the
      // rest.
      std::size_t close = size;
      // Going byte by byte is enough here even in GB18030, where '"' (0x22) is never part of a
      // longer character.
      while (pos_ < size) {
        if (record_[pos_] == '"') {
          if (pos_ + 1 < size && record_[pos_ + 1] == '"') {
            doubled = true;
            pos_ += 2;
            continue;
          }
          close = pos_++;
          break;
        }
        ++pos_;
      }
      const std::size_t after = pos_;
      toDelimiter();
      if (value != nullptr) {
        const std::string_view inside = record_.substr(start + 1, close - start - 1);
        // The field can be a view into the record only if no quote was doubled and nothing stands
        // between the closing quote and the delimiter. Otherwise it is built in scratch: "a""b"x
        // gives a"bx.
        if (!doubled && pos_ == after) {
          *value = inside;
        } else {
          scratch.clear();
          for (std::size_t i = 0; i < inside.size(); ++i) {
            scratch += inside[i];
            if (inside[i] == '"' && i + 1 < inside.size() && inside[i + 1] == '"') ++i;
          }
          scratch.append(record_.substr(after, pos_ - after));
          *value = scratch;
        }
      }
    } else {
      toDelimiter();
      if (value != nullptr) *value = record_.substr(start, pos_ - start);
    }
    // A field that reaches the end is the last. An empty record therefore has one empty field, and
    // "a," has two.
    if (pos_ >= size) {
      done_ = true;
    } else {
      ++pos_;  // the delimiter; one after it at the end is an empty field
    }
    return true;
  }

 private:
  void toDelimiter() {
    const std::size_t size = record_.size();
    while (pos_ < size && record_[pos_] != delimiter_) {
      const auto c = static_cast<unsigned char>(record_[pos_]);
      if (gb18030_ && c >= 0x81 && c <= 0xFE && pos_ + 1 < size) {
        const auto second = static_cast<unsigned char>(record_[pos_ + 1]);
        // A digit as second byte marks a four-byte character. At a record cut short this step can
        // pass the end, hence the clamp after the loop.
        pos_ += second >= 0x30 && second <= 0x39 ? 4 : 2;
        continue;
      }
      ++pos_;
    }
    if (pos_ > size) pos_ = size;
  }

  std::string_view record_;
  char delimiter_;
  bool gb18030_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

}  // namespace

std::string_view trimRecord(std::string_view line, char delimiter) {
  // The unsigned cast keeps bytes from 0x80 up from counting as negative and being trimmed. A tab
  // delimiter is spared, since a tab at either end marks an empty field.
  const auto trimmed = [delimiter](char c) { return static_cast<unsigned char>(c) <= 32 && c != delimiter; };
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && trimmed(line[begin])) ++begin;
  while (end > begin && trimmed(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// n counts from 1. The result may point into scratch, so it holds only while both record and
// scratch stay unchanged.
std::optional<std::string_view> recordField(std::string_view record, std::size_t n, char delimiter,
                                            std::string& scratch) {
  FieldWalker walker(record, delimiter);
  for (std::size_t i = 1; i < n; ++i) {
    if (!walker.next(nullptr, scratch)) return std::nullopt;
  }
  std::string_view field;
  if (!walker.next(&field, scratch)) return std::nullopt;
  return field;
}

std::size_t recordFieldCount(std::string_view record, char delimiter) {
  FieldWalker walker(record, delimiter);
  std::string unused;
  std::size_t count = 0;
  while (walker.next(nullptr, unused)) ++count;
  return count;
}

char guessRecordDelimiter(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size() && static_cast<int>(lines.size()) < kSampleLines;) {
    // The explicit length 3 keeps the NUL in the set. The empty piece between CR and LF is dropped
    // below as blank.
    std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3), pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trimRecord(text.substr(pos, end - pos), '\t');
    // Kept untrimmed, because what may be trimmed depends on the delimiter being tried.
    if (line.find_first_not_of('\t') != std::string_view::npos) lines.push_back(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\0') break;
    pos = end + 1;
  }
  char best = '\0';
  std::size_t bestLines = 0;
  std::size_t bestFields = 0;
  for (const char delimiter : kDelimiters) {
    // How many lines split into each number of fields.
    std::map<std::size_t, std::size_t> linesOfFields;
    for (const std::string_view line : lines) {
      const std::size_t fields = recordFieldCount(trimRecord(line, delimiter), delimiter);
      if (fields > 1) ++linesOfFields[fields];
    }
    for (const auto& [fields, count] : linesOfFields) {
      // One field count must hold on more than half of the lines: 11 of 20 will do, 10 won't.
      if (2 * count <= lines.size()) continue;
      // More agreeing lines win, then more fields; on a full tie the earlier delimiter stays. If
      // every line is like a,b;c;d then ';' with 3 fields beats ',' with 2.
      if (count > bestLines || (count == bestLines && fields > bestFields)) {
        best = delimiter;
        bestLines = count;
        bestFields = fields;
      }
    }
  }
  return best;
}

}  // namespace tarvex
