#include "ui/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::ui {

namespace {

// The headings Qt writes into the help (its own English texts), each with
// its Chinese first, like every other line of the help; installed only
// while the help is made.
class HelpHeadings : public QTranslator {
 public:
  bool isEmpty() const override { return false; }

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (qstrcmp(context, "QCommandLineParser") != 0) return {};
    if (qstrcmp(sourceText, "Usage: %1") == 0) return QStringLiteral("用法 / Usage: %1");
    if (qstrcmp(sourceText, "Options:") == 0) return QStringLiteral("选项 / Options:");
    if (qstrcmp(sourceText, "Arguments:") == 0) return QStringLiteral("参数 / Arguments:");
    return {};
  }
};

}  // namespace

CommandLine::CommandLine()
    : help_({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
            QStringLiteral("显示本帮助。 / Displays this help.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("显示版本和归属地数据的版本。 / Displays the version and that of the segment data.")) {
  parser_.setApplicationDescription(QStringLiteral(
      "Tarvex 按号码段筛选手机号码：号码文件中开头几位（如 1381503 这样的号码段）在\n"
      "号码段列表中的号码，按原顺序写入输出文件。本命令打开程序窗口；给出 FILE 时，\n"
      "把它填作号码文件。\n"
      "Tarvex keeps the mobile phone numbers of a numbers file whose leading digits\n"
      "(a number segment such as 1381503) appear in a segment list, and writes them,\n"
      "in input order, to an output file. This opens its window; FILE, when given,\n"
      "is filled in as the numbers file."));
  // Qt's own one-dash options (-platform, -reverse) stay whole words, so
  // that none of them reads as a bundle of -v, -h, ...
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser_.addOption(help_);
  parser_.addOption(version_);
  parser_.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("要填入的号码文件（每行一个号码）。 / Numbers file (one number per line) to fill in."),
      QStringLiteral("[FILE]"));
}

bool CommandLine::parse(const QStringList& arguments) {
  error_.clear();
  if (!parser_.parse(arguments)) {
    // Qt words its refusal in English; the Chinese comes first, from what
    // it did not know.
    const QStringList unknown = parser_.unknownOptionNames();
    const QString chinese = unknown.isEmpty()
                                ? QStringLiteral("命令行有误。")
                                : QStringLiteral("不认识的选项：") + unknown.join(QStringLiteral("、")) +
                                      QStringLiteral("。");
    error_ = chinese + QStringLiteral(" / ") + parser_.errorText();
    return false;
  }
  if (parser_.positionalArguments().size() > 1) {
    error_ = QStringLiteral("只能给出一个 FILE。 / Only one FILE can be given.");
    return false;
  }
  return true;
}

bool CommandLine::helpRequested() const { return parser_.isSet(help_); }

bool CommandLine::versionRequested() const { return parser_.isSet(version_); }

QString CommandLine::numbersFile() const {
  const QStringList files = parser_.positionalArguments();
  if (files.isEmpty() || files.first().isEmpty()) return {};
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

QString CommandLine::helpText() const {
  HelpHeadings headings;
  QCoreApplication::installTranslator(&headings);
  const QString text = parser_.helpText();
  QCoreApplication::removeTranslator(&headings);
  return text;
}

void CommandLine::showHelp() {
  // The headings stay translated until the process ends, right after.
  static HelpHeadings headings;
  QCoreApplication::installTranslator(&headings);
  parser_.showHelp(0);
}

void CommandLine::showVersion() {
  // Qt writes "<name> <version>" the way the system expects of a window
  // program (a message box on Windows without a console); the data line
  // goes out with it. The process ends right after.
  QCoreApplication::setApplicationVersion(QCoreApplication::applicationVersion() +
                                          QStringLiteral("\nsegment data: ") +
                                          QString::fromStdString(SegmentAtlas::builtInLabel()));
  parser_.showVersion();
}

}  // namespace tarvex::ui
