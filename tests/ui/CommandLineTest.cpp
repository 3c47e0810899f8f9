// The window program's command line, as QApplication leaves it: which
// requests it reads, which file goes into Edit1, what it refuses.

#include <QDir>
#include <QTest>

#include "ui/CommandLine.h"

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void parse_data() {
    QTest::addColumn<QStringList>("args");     // after the program's name
    QTest::addColumn<QString>("outcome");      // "help", "version", "run", or "error: <text>"
    QTest::addColumn<QString>("numbersFile");  // relative names resolve against the current folder
    const QString here = QDir::currentPath();
    const QString root = QDir::rootPath();  // "/", or a drive's "C:/" on Windows
    QTest::newRow("nothing") << QStringList{} << "run" << "";
    QTest::newRow("absolute file") << QStringList{root + "data/numbers.txt"} << "run" << root + "data/numbers.txt";
    QTest::newRow("relative file") << QStringList{"in/numbers.txt"} << "run" << here + "/in/numbers.txt";
    QTest::newRow("Chinese name") << QStringList{root + "数据/号码.txt"} << "run" << root + "数据/号码.txt";
    QTest::newRow("file after --") << QStringList{"--", "-numbers.txt"} << "run" << here + "/-numbers.txt";
    QTest::newRow("--help") << QStringList{"--help"} << "help" << "";
    QTest::newRow("-h") << QStringList{"-h"} << "help" << "";
    QTest::newRow("-?") << QStringList{"-?"} << "help" << "";
    QTest::newRow("--version") << QStringList{"--version"} << "version" << "";
    QTest::newRow("-v") << QStringList{"-v"} << "version" << "";
    // A one-dash word is one option, not -r -e -v -e ...
    QTest::newRow("one-dash word") << QStringList{"-reverse"} << "error: Unknown option 'reverse'." << "";
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << "error: Unknown option 'bogus'." << "";
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "error: Only one FILE can be given." << "";
  }

  void parse() {
    QFETCH(QStringList, args);
    QFETCH(QString, outcome);
    QFETCH(QString, numbersFile);
    tarvex::ui::CommandLine line;
    const bool ok = line.parse(QStringList{"tarvex"} + args);
    const QString seen = !ok                     ? "error: " + line.errorText()
                         : line.helpRequested()    ? QStringLiteral("help")
                         : line.versionRequested() ? QStringLiteral("version")
                                                   : QStringLiteral("run");
    QCOMPARE(seen, outcome);
    if (ok) QCOMPARE(line.numbersFile(), QDir::toNativeSeparators(numbersFile));
  }

  // Before QApplication has taken Qt's own options out, they are unknown
  // here, but --help and --version must still be seen.
  void helpAndVersionPastQtOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::newRow("help after -platform") << QStringList{"-platform", "offscreen", "--help"} << true << false;
    QTest::newRow("version after -style") << QStringList{"-style", "fusion", "--version"} << false << true;
    QTest::newRow("-reverse is no -v") << QStringList{"-reverse"} << false << false;
  }

  void helpAndVersionPastQtOptions() {
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    QFETCH(bool, version);
    tarvex::ui::CommandLine line;
    line.parse(QStringList{"tarvex"} + args);
    QCOMPARE(line.helpRequested(), help);
    QCOMPARE(line.versionRequested(), version);
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
