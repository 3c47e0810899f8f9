#include "ui/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::ui {

CommandLine::CommandLine()
    : help_({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
            QStringLiteral("Displays this help.")) {
  parser_.setApplicationDescription(QStringLiteral(
      "Tarvex keeps the mobile phone numbers of a numbers file whose leading digits\n"
      "(a number segment such as 1381503) appear in a segment list, and writes them,\n"
      "in input order, to an output file. This opens its window; FILE, when given,\n"
      "is filled in as the numbers file."));
  // Qt's own one-dash options (-platform, -reverse) stay whole words, so
  // that none of them reads as a bundle of -v, -h, ...
  parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser_.addOption(help_);
  parser_.addVersionOption();
  parser_.addPositionalArgument(QStringLiteral("FILE"),
                                QStringLiteral("Numbers file (one number per line) to fill in."),
                                QStringLiteral("[FILE]"));
}

bool CommandLine::parse(const QStringList& arguments) {
  error_.clear();
  if (!parser_.parse(arguments)) {
    error_ = parser_.errorText();
    return false;
  }
  if (parser_.positionalArguments().size() > 1) {
    error_ = QStringLiteral("Only one FILE can be given.");
    return false;
  }
  return true;
}

bool CommandLine::helpRequested() const { return parser_.isSet(help_); }

bool CommandLine::versionRequested() const { return parser_.isSet(QStringLiteral("version")); }

QString CommandLine::numbersFile() const {
  const QStringList files = parser_.positionalArguments();
  if (files.isEmpty() || files.first().isEmpty()) return {};
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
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
