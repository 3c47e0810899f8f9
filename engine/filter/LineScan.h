#pragma once
// LineScan: the filter run's inner loop over the lines of one piece of text.
// Each line is trimmed of bytes of code 32 or less at both ends, cut to
// PrefixLength, looked up, and appended to the kept lines when it is found
// (or, with `exclude`, when it is not), followed by CR LF.
//
// The text: text[pos, limit) holds the bytes read; the lines scanned are
// those starting at pos or later and before `end`. A line ends at CR, at LF
// not after CR, or at a NUL, which also ends the text. At least kScanPadding
// readable bytes follow `limit`, the first of them zero: when `limitEndsText`
// that zero ends the text there too; when not, a line reaching `limit` (or a
// CR just before it, maybe half of a CR LF) stops the scan with NeedMore at
// that line's start, so that the caller reads further and scans on.
//
// Each kernel classifies 64-byte blocks once into their line ends and NULs,
// takes a line of PrefixLength (1 to 8) or more digits ending in LF or CR LF
// on a fast path (digit table answer, wide stores into the kept lines' room),
// groups of such lines of one shape at once, and every other line on the
// exact general path (decideLine). All kernels give the same bytes. The stop
// flag is read as the scan begins and then once per block or group: a scan
// that stops has examined exactly `lines` lines, every one of them whole.
//
// A run in another number form than the plain one (NumberForm.h) takes
// paths of its own: national lines of one shape in groups, records one
// after another from the masks of their 64 bytes, and every other line
// through decideFormLine, which gives each kept line the number it was
// compared by (KeptLines.h) unless nothing reads those.
//
// Threads: any number of scans at once, each with its own lookup and kept
// lines; the rules and the digit table are shared (see DigitPrefixTable).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/base/CancelToken.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/SegmentLookup.h"
#include "engine/lists/KeptLines.h"

namespace tarvex {

// Readable bytes a scan may load past `limit`: its widest group of lines.
inline constexpr std::size_t kScanPadding = 128;

// What decides a line, fixed for a run and shared by its threads.
struct ScanRules {
  std::size_t prefixLength = 0;
  bool exclude = false;
  // The digit table (SegmentLookup's): key length (0: none) and kind.
  std::size_t digits = 0;
  const std::uint64_t* table = nullptr;
  bool exact = false;
  // Null for the plain form, whose lines the fast paths take.
  const NumberForm* form = nullptr;
  // A form run's kept lines carry the numbers they were compared by
  // (KeptLines.h); false when nothing reads them (RunSplit::numbersRead).
  bool formNumbers = true;

  static ScanRules of(const SegmentLookup& lookup, std::size_t prefixLength, bool exclude,
                      const NumberForm* form = nullptr);
};

struct ScanText {
  const char* text = nullptr;
  std::size_t pos = 0;    // the first line's start
  std::size_t end = 0;    // lines starting here or later are not this scan's
  std::size_t limit = 0;  // the bytes read end here
  bool limitEndsText = true;
};

enum class ScanEnd {
  PieceEnd,  // every line starting before `end` scanned
  TextEnd,   // a NUL, or the end of the text at `limit`, came first
  Stopped,   // the stop flag was seen
  NeedMore,  // the line at `pos` goes on past what was read
};

struct ScanResult {
  std::size_t pos = 0;  // where the next line starts (the scan's own end)
  std::int64_t lines = 0;
  ScanEnd end = ScanEnd::PieceEnd;
};

using ScanFunction = ScanResult (*)(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup,
                                    KeptLines& kept, CancelToken stopRequested);

struct ScanKernel {
  const char* name;  // "avx2", "sse2"
  ScanFunction scan;
};

// The kernels this CPU runs, the best first; the plain one is always there.
const std::vector<ScanKernel>& scanKernels();
// The first of them, unless TARVEX_KERNEL names another (benchmarks).
const ScanKernel& bestScanKernel();

// The general path for one line (its bytes, line end excluded): exact for
// every line, called by the kernels for the lines their fast paths do not
// take. Appends to `kept` through its ordinary append.
void decideLine(std::string_view line, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept);

// The same for a run in another form (rules.form set): the number found as
// the form says, cut and looked up; a kept line is appended as written
// with that number beside it, or as the number alone with normalize.
void decideFormLine(std::string_view line, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept);

// How a form run keeps a line written as `written` and compared as `number`.
inline void keepFormLine(std::string_view written, std::string_view number, const ScanRules& rules, KeptLines& kept) {
  if (rules.form->normalize) {
    kept.append(number);
  } else if (rules.formNumbers) {
    kept.append(written, number);
  } else {
    kept.append(written);
  }
}

}  // namespace tarvex
