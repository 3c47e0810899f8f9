// tarvex-run-soak [NUMBERS_FILE] [STARTS]
//
// Whether starts leak: STARTS (default 200) starts in a row through the run
// controller, as the window's start button makes them (reload the lists,
// filter, save), on NUMBERS_FILE or, without one, on a file of 1,000,000
// numbers it writes into a temporary folder, with 2000 segments given as
// editor lines. After the 10th and the last start it prints the resident
// memory (VmRSS in /proc/self/status) and the open file handles (entries in
// /proc/self/fd), which must not grow, and with glibc the bytes the heap has
// handed out and not taken back (live allocations: a leak shows there first).
// Linux only (it reads /proc).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include "run/RunController.h"

namespace {

constexpr int kGeneratedLines = 1000000;
constexpr int kSegments = 2000;

// "VmRSS:   123456 kB" as its number of kB; -1 when unreadable.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

long heapInUse() {
#ifdef __GLIBC__
  return static_cast<long>(mallinfo2().uordblks);
#else
  return -1;
#endif
}

long openFiles() {
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
    ++count;
  }
  return error ? -1 : count - 1;  // less the listing's own handle
}

// Seven-digit segments 13xxxxx, and numbers of which every tenth starts with
// one of them.
std::string segment(int j) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "13%05d", (j * 7919) % 100000);
  return digits;
}

bool writeNumbers(const std::string& path) {
  std::string text;
  text.reserve(static_cast<std::size_t>(kGeneratedLines) * 13);
  unsigned state = 12345;
  char line[32];
  for (int i = 0; i < kGeneratedLines; ++i) {
    state = state * 1103515245u + 12345u;
    const unsigned tail = (state >> 8) % 10000;
    if (i % 10 == 0) {
      std::snprintf(line, sizeof line, "%s%04u\r\n", segment((i / 10) % kSegments).c_str(), tail);
    } else {
      std::snprintf(line, sizeof line, "150%04u%04u\r\n", (state >> 4) % 10000, tail);
    }
    text += line;
  }
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    std::fputs("tarvex-run-soak: cannot make a temporary folder\n", stderr);
    return 1;
  }
  std::string numbersPath = argc > 1 ? argv[1] : "";
  const int starts = argc > 2 ? std::atoi(argv[2]) : 200;
  if (numbersPath.empty()) {
    numbersPath = scratch.filePath(QStringLiteral("numbers.txt")).toStdString();
    if (!writeNumbers(numbersPath)) {
      std::fputs("tarvex-run-soak: cannot write the numbers file\n", stderr);
      return 1;
    }
  }
  tarvex::ListSources sources;
  sources.numbersPath = numbersPath;
  for (int j = 0; j < kSegments; ++j) sources.editorLines.push_back(segment(j));
  const std::string output = scratch.filePath(QStringLiteral("out.txt")).toStdString();

  tarvex::RunController controller;
  QEventLoop loop;
  QString failure;
  std::int32_t numbers = 0;
  std::int32_t kept = 0;
  QObject::connect(&controller, &tarvex::RunController::countsKnown,
                   [&](std::int32_t n, std::int32_t) { numbers = n; });
  QObject::connect(&controller, &tarvex::RunController::finished, [&](std::int32_t k) {
    kept = k;
    loop.quit();
  });
  const auto fail = [&](const std::exception_ptr& error) {
    try {
      if (error) std::rethrow_exception(error);
      failure = QStringLiteral("stopped");
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    loop.quit();
  };
  QObject::connect(&controller, &tarvex::RunController::failed, fail);
  QObject::connect(&controller, &tarvex::RunController::runNotStarted, fail);

  for (int i = 1; i <= starts; ++i) {
    controller.start(sources, output);
    loop.exec();
    if (!failure.isEmpty()) {
      std::fprintf(stderr, "tarvex-run-soak: start %d: %s\n", i, qPrintable(failure));
      return 1;
    }
    // The finished threads are released from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (i == 10 || i == starts) {
      std::printf("start %d: lines %d kept %d; VmRSS %ld kB, open files %ld, heap in use %ld bytes\n", i, numbers,
                  kept, residentKb(), openFiles(), heapInUse());
      std::fflush(stdout);
    }
  }
  return 0;
}
