#pragma once
// Answers modal dialogs from inside their exec() loops: when the awaited
// window shows, the answer runs on it. A watchdog closes anything still
// modal after a few seconds and records its title, so a dialog that was not
// expected (an overwrite question, say) fails the test instead of hanging it.

#include <functional>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

class DialogDriver {
 public:
  DialogDriver() {
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      while (QWidget* modal = QApplication::activeModalWidget()) {
        leftOpen << modal->windowTitle();
        modal->close();
      }
    });
    watchdog_.start(8000);
  }

  // Runs answer(window) once `shown` returns a visible window.
  void whenShown(std::function<QWidget*()> shown, std::function<void(QWidget*)> answer) {
    // Owned by the driver: a dialog that never came must not leave a timer
    // polling with the test's gone variables.
    auto* poll = new QTimer(&polls_);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, shown, answer] {
      QWidget* w = shown();
      if (w == nullptr || !w->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      answer(w);
    });
    poll->start();
  }

  QStringList leftOpen;

 private:
  QObject polls_;
  QTimer watchdog_;
};

// Answers a file dialog as a user would: types `typed` into its name field
// (unless empty) and presses Return, or Escape to cancel. The field gets the
// focus first, as a user's click would give it: a file dialog drops the
// previously selected name only when a name typed into a focused field
// replaces it, and a still-selected row wins over the typed name.
inline void answerFileDialog(QFileDialog* dialog, const QString& typed, bool cancel = false) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QApplication::setActiveWindow(dialog);
  name->setFocus(Qt::MouseFocusReason);
  if (!typed.isEmpty()) name->setText(typed);
  QTest::keyClick(name, cancel ? Qt::Key_Escape : Qt::Key_Return);
}
