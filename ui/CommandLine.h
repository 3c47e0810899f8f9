#pragma once
// The window program's command line: `tarvex [FILE]`, --help, --version.
// FILE is filled in as the numbers file (Edit1), so that a desktop entry's
// "Exec=tarvex %f" and a file manager's "open with" work. Qt's own options
// (-platform, -style, ...) are not known here: parse the arguments that
// QApplication leaves. Before QApplication exists, a parse of the raw
// arguments still answers helpRequested() and versionRequested() (its error
// is then meaningless), so that both work without a display.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace tarvex::ui {

class CommandLine {
 public:
  CommandLine();

  // Parses `arguments` (the program's name first). False on an unknown
  // option or more than one FILE; errorText() then says what is wrong.
  bool parse(const QStringList& arguments);

  bool helpRequested() const;
  bool versionRequested() const;
  // FILE as an absolute path with the system's separators; "" without one.
  // The file need not exist: the run reports that, as for a typed path.
  QString numbersFile() const;
  // What was wrong, "中文 / English" on one line.
  QString errorText() const { return error_; }
  // The help as showHelp() prints it, every line Chinese and English; needs
  // a QCoreApplication.
  QString helpText() const;

  // Print the help text, or "Tarvex <version>" and below it "segment data:
  // <name> <version>" (the place data the program carries), to stdout and
  // end the process with status 0; they need a QCoreApplication.
  [[noreturn]] void showHelp();
  [[noreturn]] void showVersion();

 private:
  QCommandLineParser parser_;
  QCommandLineOption help_;
  QCommandLineOption version_;
  QString error_;
};

}  // namespace tarvex::ui
