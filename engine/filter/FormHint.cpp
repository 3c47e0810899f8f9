/*
 * Samples the first lines of a text to see whether another number form would suit them. Whole
 * lines are tested first, as national numbers in another spelling, and a majority there ends the
 * search. Otherwise the lines are read as delimited records and counted again for one field after
 * another. The best count so far is held in `best`, which stays empty when no field reaches a
 * majority.
 */
#include "engine/filter/FormHint.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/FirstLines.h"
#include "engine/text/NationalNumber.h"
#include "engine/text/RecordFields.h"
#include "engine/text/Trim.h"

namespace tarvex {

namespace {

bool isPlainNumber(std::string_view s) {
  return s.size() == kNationalDigits && s[0] == '1' &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<NumberForm> formHint(std::string_view text, std::int64_t examined, const NumberForm& used) {
  const std::vector<std::string_view> lines = firstLines(text, std::min(examined, kHintLines));
  if (lines.empty()) return std::nullopt;
  char national[kNationalDigits];
  if (used.plain()) {
    std::size_t other = 0;
    for (const std::string_view line : lines) {
      const std::string_view number = trimControlAndBlank(line);
      if (readNationalNumber(number, national) && number != std::string_view(national, kNationalDigits)) ++other;
    }
    // Strictly more than half: of 10 lines, 5 are not enough and 6 are.
    if (2 * other > lines.size()) {
      NumberForm hint;
      hint.national = true;
      return hint;
    }
  }
  if (used.column != 0) return std::nullopt;
  // The records' delimiter, as a column run would find it from these lines.
  const std::string_view sample = text.substr(0, static_cast<std::size_t>(lines.back().data() + lines.back().size() - text.data()));
  const char delimiter = guessRecordDelimiter(sample);
  if (delimiter == '\0') return std::nullopt;
  std::size_t fields = 0;
  for (const std::string_view line : lines) fields = std::max(fields, recordFieldCount(trimRecord(line, delimiter), delimiter));
  fields = std::min<std::size_t>(fields, 64);
  std::string scratch;
  std::optional<NumberForm> best;
  std::size_t bestCount = 0;
  for (std::size_t n = 1; n <= fields; ++n) {
    std::size_t plainCount = 0;
    std::size_t nationalCount = 0;
    std::size_t records = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::optional<std::string_view> field = recordField(trimRecord(lines[i], delimiter), n, delimiter, scratch);
      const std::string_view number = field ? trimControlAndBlank(*field) : std::string_view();
      // A first line without a digit in the field is its header.
      if (i == 0 && field && !trimControlAndBlank(lines[i]).empty() &&
          std::none_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        continue;
      }
      // A record lacking the field still counts, with an empty number, so short records weigh
      // against the column.
      ++records;
      if (isPlainNumber(number)) {
        ++plainCount;
      } else if (readNationalNumber(number, national)) {
        ++nationalCount;
      }
    }
    // National numbers are added only when plain ones have no majority alone. Of 10 records, 4
    // plain and 3 national count as 7 and advise both options; 6 plain and 3 national count as 6,
    // without national.
    const bool plainEnough = 2 * plainCount > records;
    const std::size_t count = plainEnough ? plainCount : plainCount + nationalCount;
    // On equal counts the lower column stays.
    if (2 * count > records && count > bestCount) {
      bestCount = count;
      best = NumberForm{};
      best->column = n;
      best->national = !plainEnough;
    }
  }
  return best;
}

}  // namespace tarvex
