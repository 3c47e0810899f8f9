/*
 * Settles, before a column run starts, which delimiter splits its records and whether the first
 * line is a header.
 */
#include "engine/filter/NumberForm.h"

#include <algorithm>
#include <optional>

#include "engine/text/RecordFields.h"
#include "engine/text/Trim.h"

namespace tarvex {

FormStart startForm(const NumberForm& form, std::string_view text) {
  FormStart start;
  start.form = form;
  if (form.column == 0) return start;
  if (form.delimiter == '\0') start.form.delimiter = guessRecordDelimiter(text);
  const char delimiter = start.form.delimiter;
  // The explicit length 3 keeps the NUL among the line ends; without a match, npos makes min take
  // the whole text.
  const std::string_view first = text.substr(0, std::min(text.size(), text.find_first_of(std::string_view("\r\n\0", 3))));
  if (trimControlAndBlank(first).empty()) return start;
  const std::string_view record = trimRecord(first, delimiter);
  std::string scratch;
  const std::optional<std::string_view> field = recordField(record, form.column, delimiter, scratch);
  // A record too short for the column makes no header, yet an empty field does, having no digit.
  if (!field || std::any_of(field->begin(), field->end(), [](char c) { return c >= '0' && c <= '9'; })) return start;
  start.header = true;
  start.headerLine = std::string(form.normalize ? trimControlAndBlank(*field) : record) + "\r\n";
  return start;
}

}  // namespace tarvex
