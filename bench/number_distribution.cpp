// tarvex-distribution NUMBERS_FILE: the window's 号码分布 count of a numbers
// file (NumberDistribution.h) on every core with the built-in atlas, timed.
// Prints `lines=N mobile=M not_mobile=K count_ms=T`; on an engine error the
// error text to standard error and exit 1.

#include <chrono>
#include <cstdio>
#include <exception>

#include "engine/reports/NumberDistribution.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvex-distribution NUMBERS_FILE\n");
    return 2;
  }
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
  (void)atlas.at(tarvex::SegmentAtlas::kFirstSegment);  // unpacked before the clock starts
  try {
    const auto begin = std::chrono::steady_clock::now();
    const tarvex::NumberDistribution counts = tarvex::countDistribution(argv[1], atlas, tarvex::CancelToken::never());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    std::printf("lines=%lld mobile=%lld not_mobile=%lld count_ms=%lld\n", static_cast<long long>(counts.lines),
                static_cast<long long>(counts.lines - counts.notMobile), static_cast<long long>(counts.notMobile),
                static_cast<long long>(ms));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
