#pragma once
// RunDriver: works a TForm1's run control as a user would. click() clicks a
// start button and answers SaveDialog1 from inside its exec() loop; it
// returns when the click handler has, with the loads perhaps still going.
// start() then also waits for the end of the start sequence: a run it
// started is still in progress then (its completion is queued to this thread
// and only arrives once the test lets the event loop run again).
// waitUntilIdle() does that until the finished worker has been released.
// Window thread only.

#include <memory>

#include <QAbstractButton>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "run/RunController.h"
#include "tests/support/DialogDriver.h"
#include "ui/Unit1.h"

class RunDriver {
 public:
  explicit RunDriver(TForm1& form) : form_(form) {}

  // Clicks `button` (the start button unless given) expecting SaveDialog1,
  // accepts it with `output`, or cancels it when output is empty, and waits
  // for the start sequence's loads to end. Returns "" when that went as
  // expected, otherwise what went wrong.
  QString start(const QString& output, QAbstractButton* button = nullptr) {
    const QString problems = click(output, button);
    if (!problems.isEmpty()) return problems;
    return waitForLoads() ? QString() : QStringLiteral("the loads did not end");
  }

  // As start(), but returns as soon as the click has been handled.
  QString click(const QString& output, QAbstractButton* button = nullptr) {
    DialogDriver driver;
    // Captured by value: if the dialog never shows, the driver's poll
    // outlives this call and must not reach into it.
    auto answered = std::make_shared<bool>(false);
    QPointer<QFileDialog> dialog = form_.SaveDialog1;
    driver.whenShown([dialog]() -> QWidget* { return dialog.data(); },
                     [answered, output](QWidget* shown) {
                       answerFileDialog(static_cast<QFileDialog*>(shown), output, output.isEmpty());
                       *answered = true;
                     });
    (button != nullptr ? button : form_.SpeedButton1)->click();
    QStringList problems;
    if (!*answered) problems << QStringLiteral("SaveDialog1 was not shown");
    if (!driver.leftOpen.isEmpty()) problems << QStringLiteral("left open: ") + driver.leftOpen.join(u',');
    return problems.join(QStringLiteral("; "));
  }

  // Clicks the start button expecting no window at all. Returns "" when
  // none showed, otherwise the titles of those that did (the driver's
  // watchdog closes them).
  QString startWithoutDialog() {
    DialogDriver driver;
    form_.SpeedButton1->click();
    return driver.leftOpen.join(u',');
  }

  // Waits for the end of the start sequence's loads and what follows them
  // in the same step (the worker's start). Only that: a queued completion
  // is not let in. False on timeout.
  bool waitForLoads(int timeoutMs = 60000) {
    if (!controller().loading()) return true;
    QEventLoop loop;
    QObject::connect(&controller(), &tarvex::RunController::loadsEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !controller().loading();
  }

  // The start sequence's loads or a run in progress.
  bool running() const { return controller().busy(); }

  tarvex::RunController& controller() const { return *form_.runController(); }

  // Lets the event loop run until the run's completion has released its
  // worker; false on timeout.
  bool waitUntilIdle(int timeoutMs = 60000) {
    return QTest::qWaitFor([this] { return !running(); }, timeoutMs);
  }

 private:
  TForm1& form_;
};
