#pragma once
// WindowFixture: what a window test works with: a temporary folder of its
// own for its files, a shown TForm1, a RunDriver on it and an ErrorRecorder
// (so no error box ever blocks a test). A QtTest class derives from it and
// calls openWindow() from init() and closeWindow() from cleanup(), so every
// test starts from a fresh window and folder; Shown::Active also waits until
// the window is active, for tests that send keys. openWindow() fails the
// running test the way QVERIFY does; a caller with more to do afterwards
// checks QTest::currentTestFailed(). Window thread only.

#include <memory>
#include <optional>

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/ErrorRecorder.h"
#include "tests/support/RunDriver.h"
#include "ui/Unit1.h"

class WindowFixture {
 protected:
  enum class Shown { Exposed, Active };

  void openWindow(Shown shown = Shown::Exposed) {
    dir.emplace();
    QVERIFY(dir->isValid());
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (shown == Shown::Active) {
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    run.emplace(*form);
    errors.emplace();
  }

  // In the reverse order: the recorder and the driver refer to the window.
  void closeWindow() {
    errors.reset();
    run.reset();
    form.reset();
    dir.reset();
  }

  QString path(const char* name) const { return dir->filePath(QString::fromUtf8(name)); }

  std::optional<QTemporaryDir> dir;
  std::unique_ptr<TForm1> form;
  std::optional<RunDriver> run;
  std::optional<ErrorRecorder> errors;
};
