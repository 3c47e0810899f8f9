#pragma once
// FormNumber: the text a number form (NumberForm.h) compares for one line,
// and the record a kept line is written as. The one rule of the form runs'
// per-line path (decideFormLine) and of what shows a form's effect before
// a run (the window's 号码格式 preview), inline so that the run's path pays
// no call for it.
// Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/filter/NumberForm.h"
#include "engine/text/NationalNumber.h"
#include "engine/text/RecordFields.h"
#include "engine/text/Trim.h"

namespace tarvex {

struct FormNumber {
  std::string_view written;  // the line as a kept line writes it
  std::string_view number;   // what is compared
};

// `national` receives a national number's 11 digits and `scratch` an
// unquoted field; the answer may point into either, or into `line`. A
// plain form compares the trimmed line.
inline FormNumber readFormNumber(std::string_view line, const NumberForm& form, char (&national)[kNationalDigits],
                                 std::string& scratch) {
  FormNumber read;
  if (form.column == 0) {
    read.written = trimControlAndBlank(line);
    read.number = read.written;
  } else {
    read.written = trimRecord(line, form.delimiter);
    const std::optional<std::string_view> field = recordField(read.written, form.column, form.delimiter, scratch);
    if (field) read.number = trimControlAndBlank(*field);
  }
  if (form.national && readNationalNumber(read.number, national)) {
    read.number = std::string_view(national, kNationalDigits);
  }
  return read;
}

}  // namespace tarvex
