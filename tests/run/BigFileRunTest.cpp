// A numbers file four times the memory the process may have goes through
// run control as the window drives it: under an address-space limit of
// 512 MiB (set in a forked child, so the test program keeps its own) a
// 2 GB file is too big to load, so it is held open, counted and streamed,
// and the output equals the kept lines of every block it was built from.
// POSIX only; skipped under sanitizers and without 5 GB free in the
// temporary folder. The files go with the test.

#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <string>

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "run/EditorLines.h"
#include "run/RunController.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/UnderSanitizer.h"

using tarvex::RunController;

namespace {

constexpr int kBlocks = 2048;
constexpr std::uint64_t kLimit = std::uint64_t{512} << 20;
constexpr qint64 kNeededSpace = qint64{5} << 30;

// About 1 MiB of numbers lines as they come: the editor's two segments and
// others, blanks and tabs around them, short, blank and empty lines, CR,
// LF and CR LF line ends; it ends with CR LF, so blocks join cleanly.
struct Block {
  QByteArray text;
  QByteArray kept;  // what a run keeps of it, in list-file layout
  int lines = 0;
  int keptLines = 0;
};

Block makeBlock() {
  std::mt19937 random(20240611);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](int n) {
    QByteArray s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
    return s;
  };
  const char* const blanks[] = {"", "", "", " ", "  ", "\t", " \t"};
  const char* const ends[] = {"\r\n", "\r\n", "\n", "\r"};
  Block block;
  while (block.text.size() < (1 << 20)) {
    QByteArray number;
    switch (pick(8)) {
      case 0: number = "1381503" + digits(4); break;
      case 1: number = "1391503" + digits(4); break;
      case 2: number = "138150" + digits(5); break;
      case 3: number = "1" + digits(6); break;  // short: never kept
      case 4: number = ""; break;
      default: number = "13" + digits(9); break;
    }
    const bool kept = number.startsWith("1381503") || number.startsWith("1391503");
    // Without a number: an empty line or one of blanks alone.
    const QByteArray line = number.isEmpty() ? QByteArray(blanks[pick(7)]) : blanks[pick(7)] + number + blanks[pick(7)];
    // An empty line ends with CR LF: after a CR, a lone LF would join it.
    block.text += line + (line.isEmpty() ? "\r\n" : ends[pick(4)]);
    ++block.lines;
    if (kept) {
      block.kept += number + "\r\n";
      ++block.keptLines;
    }
  }
  block.text += "1391503" + digits(4) + "\r\n";
  block.kept += block.text.right(13);
  ++block.lines;
  ++block.keptLines;
  return block;
}

// Compares the file with `times` copies of `part`, a piece at a time.
QString compareRepeated(const QString& path, const QByteArray& part, int times) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no output");
  if (file.size() != qint64{part.size()} * times) return QStringLiteral("output size %1").arg(file.size());
  for (int i = 0; i < times; ++i) {
    if (file.read(part.size()) != part) return QStringLiteral("output differs in copy %1").arg(i);
  }
  return {};
}

}  // namespace

class BigFileRunTest : public QObject {
  Q_OBJECT

 private slots:
  void twoGigabytesUnderHalfAGigabyte() {
#if TARVEX_UNDER_SANITIZER
    QSKIP("sanitizer runtimes reserve terabytes of address space: no limit can be set");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (QStorageInfo(dir.path()).bytesAvailable() < kNeededSpace) {
      QSKIP("needs 5 GB free in the temporary folder");
    }
    const Block block = makeBlock();
    const QString numbersPath = dir.filePath(QStringLiteral("号码.txt"));
    const QString outputPath = dir.filePath(QStringLiteral("结果.txt"));
    {
      QFile numbers(numbersPath);
      QVERIFY(numbers.open(QIODevice::WriteOnly));
      for (int i = 0; i < kBlocks; ++i) QCOMPARE(numbers.write(block.text), qint64{block.text.size()});
    }

    const std::string outcome = tarvex::test::inChild(
        [&] {
          const rlimit limit{kLimit, kLimit};
          if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
          RunController controller;
          QStringList seen;
          QObject::connect(&controller, &RunController::countsKnown, [&](std::int32_t numbers, std::int32_t segments) {
            seen << QStringLiteral("counts %1 %2").arg(numbers).arg(segments);
          });
          QObject::connect(&controller, &RunController::runNotStarted,
                           [&](const std::exception_ptr&) { seen << QStringLiteral("not started"); });
          QObject::connect(&controller, &RunController::failed,
                           [&](const std::exception_ptr&) { seen << QStringLiteral("failed"); });
          QObject::connect(&controller, &RunController::finished,
                           [&](std::int32_t kept) { seen << QStringLiteral("finished %1").arg(kept); });
          const tarvex::ListSources sources{numbersPath.toStdString(), "",
                                            tarvex::editorLines(QStringLiteral("1381503\n1391503"))};
          if (!controller.start(sources, outputPath.toStdString())) return std::string("not started");
          if (!QTest::qWaitFor([&] { return !controller.busy(); }, 600000)) return std::string("timed out");
          seen << QStringLiteral("%1 loaded, %2").arg(controller.NumberList->count())
                      .arg(controller.StreamedNumbers->isOpen() ? "held" : "not held");
          return seen.join(QStringLiteral(", ")).toStdString();
        },
        900);
    QFile::remove(numbersPath);  // 2 GB less before the output is read

    const QString expected = QStringLiteral("counts %1 2, finished %2, 0 loaded, held")
                                 .arg(qint64{block.lines} * kBlocks)
                                 .arg(qint64{block.keptLines} * kBlocks);
    QCOMPARE(QString::fromStdString(outcome), expected);
    QCOMPARE(compareRepeated(outputPath, block.kept, kBlocks), QString());
  }
};

QTEST_MAIN(BigFileRunTest)
#include "BigFileRunTest.moc"
