#pragma once
// DelimitedText: the records of delimited text as spreadsheets and scripts
// write it (CSV and its kin), read in place.
//
// The delimiter is one of comma, tab, semicolon and '|', guessed from the
// first lines. Fields are quoted as in CSV: a field that begins with '"'
// runs to the next '"' that is not doubled, may hold delimiters and line
// ends, and has each '""' inside as one '"'. Lines end in LF, CR LF or CR;
// blank lines are no records. Fields are given as they stand (blanks
// around them too); the caller trims what it wants trimmed.
//
// Threads: a reader is used by one thread at a time; the text must outlive
// it and the fields it gives.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// The delimiter the first lines use: the one of ",\t;|" that every sampled
// line has equally often (the most often where several do, in that order
// where as often), else the one found on most lines; '\0' when none is
// found at all (one field a line).
char guessDelimiter(std::string_view text);

class DelimitedReader {
 public:
  DelimitedReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  // Moves to the next record; false at the end of the text.
  bool next();
  // The record's fields, valid until the next call to next().
  const std::vector<std::string_view>& fields() const { return fields_; }
  // The line the record begins on, from 1.
  std::int64_t line() const { return line_; }
  // True when the record ends inside a quoted field (the text ended first).
  bool unclosedQuote() const { return unclosedQuote_; }

 private:
  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::int64_t nextLine_ = 1;
  std::int64_t line_ = 0;
  bool unclosedQuote_ = false;
  std::vector<std::string_view> fields_;
  // Quoted fields with a doubled quote inside, unescaped; each one stays
  // where it is while more are added.
  std::deque<std::string> unescaped_;
};

}  // namespace tarvex
