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
    QTest::newRow("one-dash word") << QStringList{"-reverse"} << "error: 不认识的选项：reverse。 / Unknown option 'reverse'."
                                   << "";
    QTest::newRow("unknown option") << QStringList{"--bogus", "a.txt"} << "error: 不认识的选项：bogus。 / Unknown option 'bogus'."
                                    << "";
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << "error: 只能给出一个 FILE。 / Only one FILE can be given."
                               << "";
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

  // Every part of the help, Qt's own headings too, in Chinese and then in
  // English.
  void helpIsChineseAndEnglish() {
    const QString help = tarvex::ui::CommandLine().helpText();
    QVERIFY2(help.startsWith(QStringLiteral("用法 / Usage: ")), qPrintable(help));
    for (const QString& part : {QStringLiteral("选项 / Options:"), QStringLiteral("参数 / Arguments:"),
                                QStringLiteral("显示本帮助。 / Displays this help."),
                                QStringLiteral("Tarvex 按号码段筛选手机号码"),
                                QStringLiteral("要填入的号码文件（每行一个号码）。 / Numbers file")}) {
      QVERIFY2(help.contains(part), qPrintable(part));
    }
    QVERIFY2(!help.contains(QStringLiteral("Displays version information.")), qPrintable(help));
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
