#pragma once
// The number forms (--national, --column, --normalize) written out the
// plainest way, for the engine's runs to be checked against, sharing no code
// with the engine: a national number by tokens from left to right, a
// record's fields by a character loop, UTF-8 checked by decoding. The
// delimiter is always given here (the engine's guess has its own tests).
// Free of any test framework (the fuzz targets use it).

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filter/StreamRun.h"
#include "engine/lists/SegmentSet.h"
#include "tests/support/ReferenceFilter.h"
#include "tests/support/ReferenceLines.h"

namespace tarvex::test {

inline bool referenceIsDigit(char c) { return c >= '0' && c <= '9'; }

// The 11 digits of a national number, or nothing.
inline std::optional<std::string> referenceNational(std::string_view s) {
  static const std::vector<std::string> kDropped = {" ", "-", ".", "(", ")", "[", "]",
                                                    "\xef\xbc\x88", "\xef\xbc\x89", "\xa3\xa8", "\xa3\xa9"};
  std::string kept;  // the digits, and a '+' if it came first
  std::size_t i = 0;
  while (i < s.size()) {
    bool dropped = false;
    for (const std::string& token : kDropped) {
      if (s.substr(i, token.size()) == token) {
        i += token.size();
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    if (referenceIsDigit(s[i]) || (s[i] == '+' && kept.empty())) {
      kept += s[i++];
      continue;
    }
    return std::nullopt;
  }
  std::string digits = kept;
  if (!kept.empty() && kept[0] == '+') {
    if (kept.size() != 14 || kept.compare(0, 3, "+86") != 0) return std::nullopt;
    digits = kept.substr(3);
  } else if (kept.size() == 13 && kept.compare(0, 2, "86") == 0) {
    digits = kept.substr(2);
  } else if (kept.size() == 15 && kept.compare(0, 4, "0086") == 0) {
    digits = kept.substr(4);
  }
  if (digits.size() != 11 || digits[0] != '1') return std::nullopt;
  return digits;
}

// Well-formed UTF-8, by decoding each character.
inline bool referenceIsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t more = 0;
    unsigned long code = 0;
    unsigned long least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1, code = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2, code = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3, code = b & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + more >= s.size()) return false;  // cut short
    for (std::size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = (code << 6) | (c & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// The record's fields: quoted as in CSV, within the line; with a '|'
// delimiter a record that is not UTF-8 is read as GB18030 characters.
inline std::vector<std::string> referenceFields(std::string_view record, char delimiter) {
  bool gb = false;
  if (delimiter == '|') {
    bool high = false;
    for (const char c : record) high = high || static_cast<unsigned char>(c) >= 0x80;
    gb = high && !referenceIsUtf8(record);
  }
  std::vector<std::string> fields(1);
  std::size_t i = 0;
  bool fieldStart = true;
  while (i < record.size()) {
    const char c = record[i];
    if (fieldStart && c == '"') {
      // A quoted part: to the next quote that is not doubled.
      ++i;
      while (i < record.size()) {
        if (record[i] == '"' && i + 1 < record.size() && record[i + 1] == '"') {
          fields.back() += '"';
          i += 2;
        } else if (record[i] == '"') {
          ++i;
          break;
        } else {
          fields.back() += record[i++];
        }
      }
      fieldStart = false;
      continue;
    }
    fieldStart = false;
    if (c == delimiter && delimiter != '\0') {
      fields.emplace_back();
      fieldStart = true;
      ++i;
      continue;
    }
    const auto b = static_cast<unsigned char>(c);
    std::size_t width = 1;
    if (gb && b >= 0x81 && b <= 0xFE && i + 1 < record.size()) {
      width = referenceIsDigit(record[i + 1]) ? 4 : 2;
    }
    fields.back() += std::string(record.substr(i, width));
    i += width;
  }
  return fields;
}

// Bytes of code 32 or less off both ends, the delimiter kept.
inline std::string referenceTrimRecord(std::string_view s, char delimiter) {
  const auto off = [&](char c) { return static_cast<unsigned char>(c) <= 32 && c != delimiter; };
  while (!s.empty() && off(s.front())) s.remove_prefix(1);
  while (!s.empty() && off(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// What a run in `mode` (its form's delimiter given) writes for the first
// `upTo` lines of the file, header included; the set must not be empty.
inline std::string referenceFormOutput(const std::string& numbersFile, const SegmentSet& segments,
                                       const FilterMode& mode, std::size_t upTo = SIZE_MAX) {
  const NumberForm& form = mode.form;
  const auto lines = referenceListFile(numbersFile);
  std::set<std::string> written;
  std::string out;
  for (std::size_t i = 0; lines && i < lines->size() && i < upTo; ++i) {
    const std::string& line = (*lines)[i];
    std::string record = referenceTrim(line);
    std::optional<std::string> field = record;
    if (form.column != 0) {
      record = referenceTrimRecord(line, form.delimiter);
      const std::vector<std::string> fields = referenceFields(record, form.delimiter);
      field = form.column <= fields.size() ? std::optional<std::string>(fields[form.column - 1]) : std::nullopt;
      bool digit = false;
      if (field) {
        for (const char c : *field) digit = digit || referenceIsDigit(c);
      }
      if (i == 0 && !referenceTrim(line).empty() && field && !digit) {
        out += (form.normalize ? referenceTrim(*field) : record) + "\r\n";
        continue;
      }
    }
    std::string number = field ? referenceTrim(*field) : std::string();
    if (form.national) {
      if (const std::optional<std::string> national = referenceNational(number)) number = *national;
    }
    const bool found = segments.contains(std::string_view(number).substr(0, segments.prefixLength()));
    if (found == mode.exclude) continue;
    const std::string shown = form.normalize ? number : record;
    if (mode.unique && !written.insert(shown).second) continue;
    out += shown + "\r\n";
  }
  return out;
}

}  // namespace tarvex::test
