// The start-up display check: which platform Qt will use, whether it can
// reach a display, for each way the environment can be set, and which of
// Qt's start-up messages mean a display that cannot be reached. (The real
// program without a reachable display: without-display.sh.)

#include <string>
#include <vector>

#include <QTest>

#include "ui/DisplayCheck.h"

using tarvex::ui::chosenPlatform;
using tarvex::ui::displayAvailable;

// Checks three functions of ui/DisplayCheck.h by tables: Qt Test runs a slot once for each row
// that the slot of the same name plus _data adds. The rows carry the environment as plain values,
// handed over as arguments, so no test here sets a variable of the process. A null QString means
// an unset variable and an empty one a variable set to nothing; the slots turn just the null one
// into a null pointer.
class DisplayCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void chosenPlatform_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("env");  // null: QT_QPA_PLATFORM unset
    QTest::addColumn<QString>("platform");
    QTest::newRow("nothing chosen") << QStringList{"tarvex"} << QString() << "";
    QTest::newRow("environment") << QStringList{"tarvex"} << "xcb" << "xcb";
    QTest::newRow("command line wins") << QStringList{"tarvex", "-platform", "offscreen"} << "xcb" << "offscreen";
    QTest::newRow("double dash") << QStringList{"tarvex", "--platform", "minimal"} << QString() << "minimal";
    // The option is the last argument, so there is no value to take; the answer is empty, as when
    // nothing is chosen.
    QTest::newRow("option without value") << QStringList{"tarvex", "-platform"} << QString() << "";
    QTest::newRow("empty environment") << QStringList{"tarvex"} << "" << "";
  }

  void chosenPlatform() {
    QFETCH(QStringList, args);
    QFETCH(QString, env);
    QFETCH(QString, platform);
    // All strings go in before a pointer is taken: a growing vector moves its strings, and a short
    // text can lie inside the string object itself, so an earlier data() could dangle.
    std::vector<std::string> storage;
    for (const QString& a : args) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    // Ends the array as main()'s argv ends. The count passed below leaves it out: three arguments
    // give a count of 3 and an array of 4.
    argv.push_back(nullptr);
    const std::string envBytes = env.toStdString();
    // The leading :: is needed because inside the class the plain name means the slot.
    QCOMPARE(QString::fromStdString(::chosenPlatform(int(storage.size()), argv.data(),
                                                     env.isNull() ? nullptr : envBytes.c_str())),
             platform);
  }

  void displayAvailable_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");  // null: unset
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("available");
    const QString unset;
    QTest::newRow("default, nothing") << "" << unset << unset << false;
    QTest::newRow("default, empty DISPLAY") << "" << "" << unset << false;
    QTest::newRow("default, X11") << "" << ":0" << unset << true;
    QTest::newRow("default, Wayland") << "" << unset << "wayland-0" << true;
    // Each platform needs its own variable: a Wayland socket does not help xcb, nor DISPLAY
    // wayland three rows down.
    QTest::newRow("xcb without DISPLAY") << "xcb" << unset << "wayland-0" << false;
    QTest::newRow("xcb") << "xcb" << ":1" << unset << true;
    QTest::newRow("xcb with options") << "xcb:nomitshm" << ":1" << unset << true;
    QTest::newRow("wayland without socket") << "wayland" << ":0" << unset << false;
    QTest::newRow("wayland-egl") << "wayland-egl" << unset << "wayland-1" << true;
    QTest::newRow("offscreen") << "offscreen" << unset << unset << true;
    QTest::newRow("minimal") << "minimal" << unset << unset << true;
    // One platform of the list with its variable set is enough, even when it is not the first.
    QTest::newRow("fallback list, second works") << "wayland;xcb" << ":0" << unset << true;
    QTest::newRow("fallback list, none works") << "xcb;wayland" << unset << unset << false;
  }

  void displayAvailable() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, available);
    const std::string d = display.toStdString();
    const std::string w = wayland.toStdString();
    QCOMPARE(::displayAvailable(platform.toStdString(), display.isNull() ? nullptr : d.c_str(),
                                wayland.isNull() ? nullptr : w.c_str()),
             available);
  }

  // Qt's own messages when its platform plugin starts, as Qt 6 words them.
  void saysDisplayUnreachable_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("unreachable");
    QTest::newRow("no X server") << "could not connect to display :93" << true;
    QTest::newRow("no compositor") << "Failed to create wl_display (No such file or directory)" << true;
    // A plugin that is missing or fails to start says nothing about the display, so it must not
    // count as unreachable.
    QTest::newRow("plugin missing") << "Could not find the Qt platform plugin \"wayland\" in \"\"" << false;
    QTest::newRow("plugin failed")
        << "This application failed to start because no Qt platform plugin could be initialized." << false;
    QTest::newRow("unrelated warning") << "This plugin does not support propagateSizeHints()" << false;
  }

  void saysDisplayUnreachable() {
    QFETCH(QString, message);
    QFETCH(bool, unreachable);
    QCOMPARE(tarvex::ui::saysDisplayUnreachable(message.toStdString()), unreachable);
  }
};

QTEST_MAIN(DisplayCheckTest)
#include "DisplayCheckTest.moc"
