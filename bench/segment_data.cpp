// Import of a user's segment table, timed: what --atlas and the place
// dialog's import do with a file. See bench/README.md.
//
//   tarvex-segment-data --make FILE [ROWS]   writes a table of ROWS (500000)
//       rows: the first known segments of the built-in data, with their
//       province, city and carrier, a header first, UTF-8, CR LF
//   tarvex-segment-data FILE [RUNS]          imports FILE RUNS times (5):
//       the read, the rows (decoding, fields, names), the new atlas; one
//       line per run and the medians

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "engine/atlas/SegmentData.h"
#include "engine/files/ListFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int make(const std::string& path, long rows) {
  const std::string csv = tarvex::segmentDataCsv(tarvex::SegmentAtlas::builtIn());
  // The header and the first `rows` rows, without the byte-order mark.
  std::size_t end = 3;
  for (long line = 0; line <= rows && end < csv.size(); ++line) {
    const std::size_t next = csv.find("\r\n", end);
    if (next == std::string::npos) break;
    end = next + 2;
  }
  tarvex::writeWholeFile(path, csv.data() + 3, end - 3);
  std::printf("wrote %s: %zu bytes\n", path.c_str(), end - 3);
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int run(const std::string& path, int runs) {
  const tarvex::SegmentAtlas& builtIn = tarvex::SegmentAtlas::builtIn();  // unpacked before the clock
  std::vector<double> reads, tables, patches, totals;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    const tarvex::PaddedText bytes = tarvex::readWholeFile(path, 0);
    const double read = msSince(start);
    const Clock::time_point rowsStart = Clock::now();
    const tarvex::SegmentTable table = tarvex::readSegmentTable(builtIn, bytes.view(), path);
    const double rows = msSince(rowsStart);
    const Clock::time_point patchStart = Clock::now();
    const tarvex::SegmentAtlas atlas = builtIn.patched(table.patch, tarvex::AtlasSource{path, table.segments});
    const double patch = msSince(patchStart);
    const double total = msSince(start);
    std::printf("run %d: read_ms=%.1f rows_ms=%.1f atlas_ms=%.1f total_ms=%.1f rows=%zu segments=%d cities=%zu\n",
                r + 1, read, rows, patch, total, table.patch.rows.size(), table.segments, atlas.cities().size());
    reads.push_back(read);
    tables.push_back(rows);
    patches.push_back(patch);
    totals.push_back(total);
  }
  std::printf("median: read_ms=%.1f rows_ms=%.1f atlas_ms=%.1f total_ms=%.1f\n", median(reads), median(tables),
              median(patches), median(totals));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 3 && std::string(argv[1]) == "--make") return make(argv[2], argc > 3 ? std::atol(argv[3]) : 500000);
    if (argc >= 2 && argv[1][0] != '-') return run(argv[1], argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    std::fputs("usage: tarvex-segment-data --make FILE [ROWS] | tarvex-segment-data FILE [RUNS]\n", stderr);
    return 2;
  } catch (const tarvex::SegmentDataError& e) {
    std::fprintf(stderr, "%s\n", e.englishText().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return 1;
}
