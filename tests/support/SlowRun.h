#pragma once
// SlowRun: list files whose run goes on for seconds, for the tests that stop
// or close in the middle of one. The segments carry Chinese characters (no
// digit index), every number has a prefix of its own (no remembered answers
// help), and under the zh_CN.UTF-8 locale each of the ~12 comparisons of a
// lookup is a collation over those characters. Line i is kept when i is a
// multiple of kEvery below kEvery * kSegments, so the output of a run that
// examined the first n lines is known exactly.

#include <cstdio>

#include <QByteArray>
#include <QString>

#include "engine/text/TextOrder.h"
#include "tests/support/TestFiles.h"

namespace slowrun {

constexpr int kLines = 250000;
constexpr int kSegments = 4000;
constexpr int kEvery = 50;
inline const QByteArray kFill = "号码段号码段号码段";

// A letter (its case alternating between kept lines, which must not
// matter), the filler, then seven digits of i: a prefix no other line has.
inline QByteArray numberLine(int i) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%07d%03d", i, i % 1000);
  return ((i / kEvery) % 2 ? "K" : "k") + kFill + digits;
}

inline QByteArray segmentLine(int j) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%07d", j * kEvery);
  return "k" + kFill + digits;
}

inline bool kept(int i) { return i % kEvery == 0 && i / kEvery < kSegments; }

// The output of a run that examined the first `lines` lines.
inline QByteArray keptAmongFirst(int lines) {
  QByteArray out;
  for (int i = 0; i < lines; ++i)
    if (kept(i)) out += numberLine(i) + "\r\n";
  return out;
}

inline int keptCountAmongFirst(int lines) {
  int count = 0;
  for (int i = 0; i < lines; ++i) count += kept(i);
  return count;
}

// Writes the numbers file and the segment file.
inline bool writeFiles(const QString& numbersPath, const QString& segmentsPath) {
  QByteArray numbers;
  numbers.reserve(kLines * (numberLine(0).size() + 2));
  for (int i = 0; i < kLines; ++i) numbers += numberLine(i) + "\r\n";
  QByteArray segments;
  for (int j = 0; j < kSegments; ++j) segments += segmentLine(j) + "\r\n";
  return writeBytes(numbersPath, numbers) && writeBytes(segmentsPath, segments);
}

// The run is slow enough to be stopped only under the Chinese collation:
// zh_CN.UTF-8 on POSIX systems, zh-CN on Windows.
inline bool chineseCollation() {
  return QByteArray::fromStdString(tarvex::TextOrder::userDefault().name()).replace('-', '_').startsWith("zh_CN");
}
inline constexpr const char* kNeedsChineseCollation =
    "these tests need LC_ALL=zh_CN.UTF-8 (scripts/install-deps.sh generates it)";

}  // namespace slowrun
