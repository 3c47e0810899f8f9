#pragma once
// Helpers shared by the fuzz targets: a hard check that aborts (so libFuzzer
// and the corpus replay both see a crash), a private temporary folder, whole
// file read/write without the engine, and the reference line splitter every
// target compares the engine against. Single-threaded, like the targets.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ReferenceFilter.h"

namespace tarvex::fuzz {

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::tarvex::fuzz::fail(#cond, __FILE__, __LINE__))

// A folder made once per process and removed at exit.
const std::string& tempDir();

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);
bool pathExists(const std::string& path);

// The reference line splitter every target compares the engine against;
// the engine tests check it against their table of line-end cases.
using ::tarvex::test::referenceLines;
using ::tarvex::test::referenceListFile;
using ::tarvex::test::referenceTrim;

// The filter targets' input: segment lines (LF-separated; none when
// empty), a 0xFF byte, the numbers file's bytes. Without the 0xFF
// everything is numbers and the segments are the two the window starts
// with, 1381503 and 1391503.
struct SegmentsAndNumbers {
  std::vector<std::string> segments;
  std::string numbersFile;
};

inline SegmentsAndNumbers splitSegmentsAndNumbers(std::string_view input) {
  SegmentsAndNumbers c;
  const std::size_t split = input.find('\xff');
  if (split == std::string_view::npos) {
    c.segments = {"1381503", "1391503"};
    c.numbersFile = std::string(input);
    return c;
  }
  std::string_view head = input.substr(0, split);
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    c.segments.emplace_back(head.substr(0, lf));
    if (lf == std::string_view::npos) break;
    head.remove_prefix(lf + 1);
  }
  c.numbersFile = std::string(input.substr(split + 1));
  return c;
}

// Reads bytes off the fuzz input; yields zeros once it runs dry.
class InputReader {
 public:
  InputReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  unsigned char byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string_view rest() {
    const std::string_view r(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return r;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace tarvex::fuzz
