#pragma once
// NumberForm: where a line's number is and how it is written, for a run
// that compares more than the line itself (the command line's --national,
// --column and --normalize). The plain form is today's rule: the trimmed
// line, cut to the prefix length; its runs take the scan's fast paths and
// pay nothing for the other forms, which take a per-line path of their own
// (decideFormLine, LineScan.h).
//
// - national: the number (the line's, or the field's) is read in its
//   national form (NationalNumber.h); one that is none is compared as
//   written.
// - column N: each line is a record (RecordFields.h) whose N-th field,
//   trimmed, holds the number; a record with fewer fields is compared as
//   an empty number. The delimiter is given, or found from the first lines
//   (startForm). The record is written as it stands (trimRecord).
// - normalize: a kept line is written as the number it was compared by
//   (11 digits when it had a national number).
// Plain values; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

struct NumberForm {
  bool national = false;
  std::size_t column = 0;  // the field holding the number, from 1; 0: the whole line
  char delimiter = '\0';   // with a column: '\0' until found
  bool normalize = false;

  bool plain() const { return !national && column == 0; }
};

// What a form run takes from the start of its text before it begins.
struct FormStart {
  NumberForm form;          // the delimiter found, when it was to be
  bool header = false;      // the first line is a header: written first, never compared
  std::string headerLine;   // it as written, with CR LF
};

// `text` is the text's start: the whole text, or at least its first line
// whole. A column's delimiter, when not given, is guessed from its first
// lines (guessRecordDelimiter; none: each line is one field). A first line
// that is not blank and whose N-th field holds no digit is a header; with
// normalize it is written as that field.
FormStart startForm(const NumberForm& form, std::string_view text);

}  // namespace tarvex
