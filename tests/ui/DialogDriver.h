#pragma once
// Answers modal dialogs from inside their exec() loops: when the awaited
// window shows, the answer runs on it. A watchdog closes anything still
// modal after a few seconds and records its title, so a dialog that was not
// expected (an overwrite question, say) fails the test instead of hanging it.

#include <functional>

#include <QApplication>
#include <QStringList>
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
    auto* poll = new QTimer;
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
  QTimer watchdog_;
};
