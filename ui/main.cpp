// The program: answers --help and --version, checks for a display (set,
// then reachable), names itself "Tarvex", shows Form1 (with FILE, if given,
// in Edit1) and runs the event loop until the window is closed.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QApplication>

#include "engine/platform/MemoryCeiling.h"
#include "ui/CommandLine.h"
#include "ui/DisplayCheck.h"
#include "ui/ErrorBox.h"
#include "ui/PlatformStartGuard.h"
#include "ui/ProgramIcon.h"
#include "ui/QtChineseTexts.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[]) {
  // Before Qt starts any thread: no thread reserves a heap of its own.
  tarvex::platform::shareOneHeap();
  QApplication::setApplicationName(QString::fromLatin1(tarvex::ui::kApplicationTitle));
  QApplication::setApplicationVersion(QStringLiteral(TARVEX_VERSION));

  // --help and --version need no display: answer them before Qt looks for one.
  tarvex::ui::CommandLine commandLine;
  QStringList rawArguments;
  for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  commandLine.parse(rawArguments);
  if (commandLine.helpRequested() || commandLine.versionRequested()) {
    QCoreApplication core(argc, argv);
    if (commandLine.helpRequested()) commandLine.showHelp();
    commandLine.showVersion();
  }

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  // Only X11 and Wayland need a display named in the environment.
  const std::string platform =
      tarvex::ui::chosenPlatform(argc, argv, std::getenv("QT_QPA_PLATFORM"));
  if (!tarvex::ui::displayAvailable(platform, std::getenv("DISPLAY"),
                                    std::getenv("WAYLAND_DISPLAY"))) {
    std::fputs(tarvex::ui::kNoDisplayMessage, stderr);
    return EXIT_FAILURE;
  }
#endif

  // A display that is named but cannot be reached shows only when Qt tries.
  std::optional<tarvex::ui::PlatformStartGuard> startGuard(std::in_place);
  QApplication app(argc, argv);
  startGuard.reset();
  // QApplication has taken its own options out; what is left must be ours.
  if (!commandLine.parse(QApplication::arguments())) {
    std::fprintf(stderr, "tarvex: %s\n运行 tarvex --help 查看用法。 / Try 'tarvex --help'.\n",
                 commandLine.errorText().toLocal8Bit().constData());
    return EXIT_FAILURE;
  }
  QApplication::setWindowIcon(tarvex::ui::programIcon());
  QApplication::setDesktopFileName(QStringLiteral(TARVEX_APP_ID));
  // The window speaks Simplified Chinese whatever the system's language, so
  // Qt's own texts (context menus, the OK button, Qt's dialogs) do too.
  tarvex::ui::installQtChineseTexts();

  TForm1 Form1;
  if (const QString file = commandLine.numbersFile(); !file.isEmpty()) Form1.Edit1->setText(file);
  Form1.show();
  return app.exec();
}
