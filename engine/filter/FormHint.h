#pragma once
// FormHint: whether a run that kept nothing would have found numbers in
// another form (NumberForm.h): the advice the command line prints and the
// window can show. Decided on a sample, the first lines the run examined
// (at most kHintLines, from the text's start), so that neither run's loop
// pays anything for it: a file's lines are all of one kind in practice,
// an export of contacts or of a spreadsheet.
//
// - national: more than half of the sampled lines hold a national number
//   (NationalNumber.h) other than the line as written.
// - column N: else, with a delimiter found (guessRecordDelimiter), more than
//   half of the sampled lines (a header line aside) hold an 11-digit number
//   starting with 1 in field N, as written or, when that is too few, in its
//   national form (then the advice is both options); the field with the
//   most such lines.
// A run already in the form is advised nothing of it.
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/filter/NumberForm.h"

namespace tarvex {

inline constexpr std::int64_t kHintLines = 1000;

// `text`: the text's start (readTextStart, or a loaded list's text);
// `examined`: the lines the run examined. Nothing when no form helps.
std::optional<NumberForm> formHint(std::string_view text, std::int64_t examined, const NumberForm& used);

}  // namespace tarvex
