#pragma once
// RecordFields: one line of delimited text (CSV and its kin) as a record,
// its fields read in place: the number column of a contact export.
//
// A field that begins with '"' runs to the next '"' that is not doubled,
// may hold delimiters, and has each '""' inside as one '"'; text after its
// closing quote up to the delimiter belongs to it (the rule of
// DelimitedText.h, within one line: a quote left open runs to the line's
// end). Fields are given as they stand, blanks included.
//
// Bytes are bytes: UTF-8 and GB18030 records are read without conversion.
// Only '|' can be the second byte of a GB18030 character (comma, tab,
// semicolon and '"' never are), so with a '|' delimiter a record that is
// not well-formed UTF-8 is walked character by character as GB18030 and a
// '|' inside a character splits nothing.
// Pure functions; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// The record of a line: bytes of code 32 or less off both ends, except the
// delimiter itself (a tab-delimited record may begin with an empty field).
std::string_view trimRecord(std::string_view line, char delimiter);

// Field n (from 1) of the record, nothing when it has fewer. A quoted field
// with a doubled quote inside is unquoted into `scratch`, which the answer
// then points into. delimiter '\0': the record is one field.
std::optional<std::string_view> recordField(std::string_view record, std::size_t n, char delimiter,
                                            std::string& scratch);

// How many fields the record has (an empty record has one, empty).
std::size_t recordFieldCount(std::string_view record, char delimiter);

// The delimiter of ",\t;|" that the same number of times splits most of
// the first 20 non-blank lines of `text` (more than half of them), the one
// splitting more fields first, then in that order; '\0' when none does.
char guessRecordDelimiter(std::string_view text);

}  // namespace tarvex
