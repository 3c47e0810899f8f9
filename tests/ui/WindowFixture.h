#pragma once
// WindowFixture: the window a window test drives. A QtTest class derives
// from it and calls openWindow() from init() and closeWindow() from
// cleanup(), so every test starts from a fresh window, shown and exposed;
// Shown::Active also waits until it is the active window, for tests that
// send keys. openWindow() fails the running test the way QVERIFY does; a
// caller with more to do afterwards checks QTest::currentTestFailed().
// Window thread only.

#include <memory>

#include <QTest>

#include "ui/Unit1.h"

class WindowFixture {
 protected:
  enum class Shown { Exposed, Active };

  void openWindow(Shown shown = Shown::Exposed) {
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (shown == Shown::Active) {
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
  }

  void closeWindow() { form.reset(); }

  std::unique_ptr<TForm1> form;
};
