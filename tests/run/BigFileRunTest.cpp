// Numbers files bigger than the memory the process may take go through run
// control as the window drives it, under an address-space limit set in a
// forked child (so the test program keeps its own): a 2 GB file under
// 512 MiB is too big to load, so it is held open, counted and streamed, and
// the output equals the kept lines of every block it was built from. A
// 200 MB file under 192 MiB of room is streamed too, though it is below the
// limit itself, and what its run held is given back: a small file started
// after it is loaded and run, again and again. POSIX only; skipped under
// sanitizers and without the room in the temporary folder. The files go
// with the test.

#include <sys/resource.h>

#include <cstdint>
#include <exception>
#include <random>
#include <string>

#include <QDir>
#include <QFile>
#include <QObject>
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

QString whatOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("stopped");
}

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

// Writes `times` copies of the block's text.
bool writeRepeated(const QString& path, const QByteArray& text, int times) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (int i = 0; i < times; ++i) {
    if (file.write(text) != qint64{text.size()}) return false;
  }
  return true;
}

// Starts a run of the numbers file with the editor's two segments and waits
// for its end: what the controller told, and whether it held the file open
// or loaded it.
QString runOnce(RunController& controller, const QString& numbersPath, const QString& outputPath) {
  QStringList seen;
  QObject context;
  QObject::connect(&controller, &RunController::countsKnown, &context,
                   [&](std::int32_t numbers, std::int32_t segments) {
                     seen << QStringLiteral("counts %1 %2").arg(numbers).arg(segments);
                   });
  QObject::connect(&controller, &RunController::runNotStarted, &context, [&](const std::exception_ptr& error) {
    seen << QStringLiteral("not started: %1").arg(whatOf(error));
  });
  QObject::connect(&controller, &RunController::failed, &context,
                   [&](const std::exception_ptr& error) { seen << QStringLiteral("failed: %1").arg(whatOf(error)); });
  QObject::connect(&controller, &RunController::finished, &context,
                   [&](std::int32_t kept) { seen << QStringLiteral("finished %1").arg(kept); });
  const tarvex::ListSources sources{numbersPath.toStdString(), "",
                                    tarvex::editorLines(QStringLiteral("1381503\n1391503"))};
  if (!controller.start(sources, outputPath.toStdString())) return QStringLiteral("not started");
  if (!QTest::qWaitFor([&] { return !controller.busy(); }, 600000)) return QStringLiteral("timed out");
  seen << QStringLiteral("%1 loaded, %2").arg(controller.NumberList->count())
              .arg(controller.StreamedNumbers->isOpen() ? "held" : "not held");
  return seen.join(QStringLiteral(", "));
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
    QVERIFY(writeRepeated(numbersPath, block.text, kBlocks));

    const std::string outcome = tarvex::test::inChild(
        [&] {
          const rlimit limit{kLimit, kLimit};
          if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
          RunController controller;
          return runOnce(controller, numbersPath, outputPath).toStdString();
        },
        900);
    QFile::remove(numbersPath);  // 2 GB less before the output is read

    const QString expected = QStringLiteral("counts %1 2, finished %2, 0 loaded, held")
                                 .arg(qint64{block.lines} * kBlocks)
                                 .arg(qint64{block.keptLines} * kBlocks);
    QCOMPARE(QString::fromStdString(outcome), expected);
    QCOMPARE(compareRepeated(outputPath, block.kept, kBlocks), QString());
  }

  // Under an address-space limit with 192 MiB of room, a 200 MB file is
  // streamed (a load and its run would need more), and everything its run
  // held is given back: the address space in use grows by no more than the
  // stacks the system keeps of finished threads for the next ones (glibc
  // keeps 40 MiB), where a heap of its own for each thread used to keep
  // 64 MiB. A 16 MB file started after it is loaded and run, run after run,
  // leaving only its list in memory, not the kept numbers.
  void smallFileAfterABigRunUnderTheLimit() {
#if TARVEX_UNDER_SANITIZER
    QSKIP("sanitizer runtimes reserve terabytes of address space: no limit can be set");
#endif
    constexpr int kBigBlocks = 192;
    constexpr int kSmallBlocks = 16;
    constexpr std::uint64_t kRoom = std::uint64_t{192} << 20;
    constexpr std::uint64_t kStackCache = std::uint64_t{40} << 20;
    constexpr std::uint64_t kSlack = std::uint64_t{6} << 20;  // the list's rounding, the heap's growth
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (QStorageInfo(dir.path()).bytesAvailable() < qint64{1} << 30) {
      QSKIP("needs 1 GB free in the temporary folder");
    }
    const Block block = makeBlock();
    const QString bigPath = dir.filePath(QStringLiteral("大.txt"));
    const QString smallPath = dir.filePath(QStringLiteral("小.txt"));
    QVERIFY(writeRepeated(bigPath, block.text, kBigBlocks));
    QVERIFY(writeRepeated(smallPath, block.text, kSmallBlocks));
    const std::uint64_t smallBytes = std::uint64_t(block.text.size()) * kSmallBlocks;
    const auto output = [&](int run) { return dir.filePath(QStringLiteral("结果 %1.txt").arg(run)); };

    const std::string outcome = tarvex::test::inChild(
        [&] {
          using tarvex::test::addressSpaceInUse;
          const rlim_t limit = addressSpaceInUse() + kRoom;
          const rlimit asLimit{limit, limit};
          if (::setrlimit(RLIMIT_AS, &asLimit) != 0) return std::string("setrlimit failed");
          RunController controller;
          const auto leftOver = [](std::uint64_t before, std::uint64_t most) {
            const std::uint64_t now = addressSpaceInUse();
            return now <= before + most ? QStringLiteral("left little")
                                        : QStringLiteral("left %1 MiB").arg((now - before) >> 20);
          };
          QStringList runs;
          const std::uint64_t beforeBig = addressSpaceInUse();
          runs << runOnce(controller, bigPath, output(0));
          runs.last() += QStringLiteral(", ") + leftOver(beforeBig, kStackCache + kSlack);
          const std::uint64_t afterBig = addressSpaceInUse();
          for (int run = 1; run <= 3; ++run) {
            runs << runOnce(controller, smallPath, output(run));
            runs.last() += QStringLiteral(", ") + leftOver(afterBig, smallBytes + kSlack);
          }
          return runs.join(QStringLiteral("\n")).toStdString();
        },
        300);

    const auto expected = [&](int blocks, const QString& mode) {
      return QStringLiteral("counts %1 2, finished %2, %3, left little")
          .arg(qint64{block.lines} * blocks)
          .arg(qint64{block.keptLines} * blocks)
          .arg(mode);
    };
    const QString small =
        expected(kSmallBlocks, QStringLiteral("%1 loaded, not held").arg(block.lines * kSmallBlocks));
    QCOMPARE(QString::fromStdString(outcome),
             QStringList({expected(kBigBlocks, QStringLiteral("0 loaded, held")), small, small, small})
                 .join(QStringLiteral("\n")));
    QCOMPARE(compareRepeated(output(0), block.kept, kBigBlocks), QString());
    for (int run = 1; run <= 3; ++run) QCOMPARE(compareRepeated(output(run), block.kept, kSmallBlocks), QString());
  }
};

QTEST_MAIN(BigFileRunTest)
#include "BigFileRunTest.moc"
