/*
 * Prepares what a scan needs and decides single lines on the general path. ScanRules::of gathers
 * the settings that stay fixed for a run, and bestScanKernel picks the loop once per process. The
 * two decide functions find a line's number, look up its prefix and append to the kept lines they
 * are given.
 */
#include "engine/filter/LineScan.h"

#include <cstdlib>
#include <cstring>

#include "engine/filter/FormNumber.h"
#include "engine/filter/LineScanKernels.h"
#include "engine/text/NationalNumber.h"
#include "engine/text/RecordFields.h"
#include "engine/text/Trim.h"

namespace tarvex {

ScanRules ScanRules::of(const SegmentLookup& lookup, std::size_t prefixLength, bool exclude,
                        const NumberForm* form) {
  ScanRules rules;
  // A plain form becomes null too, which leaves its lines to the fast paths. The pointer is
  // borrowed, so the form must outlive the rules.
  rules.form = form != nullptr && !form->plain() ? form : nullptr;
  rules.prefixLength = prefixLength;
  rules.exclude = exclude;
  rules.digits = lookup.digitKeyLength();
  rules.table = lookup.digitTable().words();
  rules.exact = lookup.usesDigitBitmap();
  return rules;
}

namespace {

std::vector<ScanKernel> kernelsOfThisCpu() {
  std::vector<ScanKernel> kernels;
#if defined(TARVEX_HAS_AVX2_KERNEL)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) {
    // Order matters: the front entry is the default choice.
    kernels.push_back({"avx2", &kernels::scanAvx2});
  }
#endif
  kernels.push_back({"sse2", &kernels::scanSse2});
  return kernels;
}

}  // namespace

const std::vector<ScanKernel>& scanKernels() {
  static const std::vector<ScanKernel> kernels = kernelsOfThisCpu();
  return kernels;
}

const ScanKernel& bestScanKernel() {
  static const ScanKernel& chosen = [] () -> const ScanKernel& {
    const std::vector<ScanKernel>& kernels = scanKernels();
    // For comparing kernels on one machine; an unknown name changes nothing.
    if (const char* wanted = std::getenv("TARVEX_KERNEL")) {
      for (const ScanKernel& kernel : kernels) {
        if (std::strcmp(kernel.name, wanted) == 0) return kernel;
      }
    }
    return kernels.front();
  }();
  return chosen;
}

void decideLine(std::string_view line, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept) {
  const std::string_view number = trimControlAndBlank(line);
  // substr clamps, so a number shorter than the prefix is looked up whole: with a length of 7,
  // "13800" goes in as its 5 characters.
  const bool found = lookup.contains(number.substr(0, rules.prefixLength));
  if (found != rules.exclude) kept.append(number);
}

void decideFormLine(std::string_view line, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept) {
  const NumberForm& form = *rules.form;
  // A field with a doubled quote is unquoted here; one per thread.
  thread_local std::string unquoted;
  char national[kNationalDigits];
  // `number` may point into `national` or `unquoted`, so it has to be used before this call
  // returns.
  const auto [written, number] = readFormNumber(line, form, national, unquoted);
  const bool found = lookup.contains(number.substr(0, rules.prefixLength));
  if (found != rules.exclude) keepFormLine(written, number, rules, kept);
}

}  // namespace tarvex
