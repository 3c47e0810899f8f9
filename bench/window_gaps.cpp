// tarvex-window-gaps NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE [STARTS]
//
// How long the window's event loop goes without running while the start
// button's whole job runs: loads, filter run, save, completion. A 10 ms timer
// on the window's thread records the longest gap between its ticks, per
// phase (save dialog, loads, run until completion). The save dialog is
// answered with OUTPUT_FILE; STARTS (default 2) starts follow one another in
// the same window, so the later ones reload lists that are already full.
// Runs on whatever Qt platform is chosen (offscreen needs no display).

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "run/RunController.h"
#include "ui/Unit1.h"

namespace {

enum Phase { Dialog, Loads, Run, Phases };
const char* const kPhaseNames[Phases] = {"dialog", "loads", "run"};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fputs("usage: tarvex-window-gaps NUMBERS_FILE SEGMENT_FILE OUTPUT_FILE [STARTS]\n", stderr);
    return 2;
  }
  const int starts = argc > 4 ? std::atoi(argv[4]) : 2;
  TForm1 form;
  form.show();
  const tarvex::RunController& control = *form.runController();
  form.Edit1->setText(QString::fromLocal8Bit(argv[1]));
  form.Edit2->setText(QString::fromLocal8Bit(argv[2]));
  const QString output = QString::fromLocal8Bit(argv[3]);

  // Answers the save dialog as soon as it shows.
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (!form.SaveDialog1->isVisible()) return;
    answered = true;
    form.SaveDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(output);
    static_cast<QDialog*>(form.SaveDialog1)->accept();  // QFileDialog::accept, as Return does
  });
  answer.start(10);

  Phase phase = Dialog;
  qint64 longest[Phases] = {};
  QElapsedTimer clock;
  qint64 last = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (now - last > longest[phase]) longest[phase] = now - last;
    last = now;
    phase = control.loading() ? Loads : control.running() ? Run : phase;
  });

  for (int i = 1; i <= starts; ++i) {
    for (qint64& gap : longest) gap = 0;
    phase = Dialog;
    answered = false;
    clock.start();
    last = 0;
    ticker.start(10);
    QMetaObject::invokeMethod(form.SpeedButton1, "click", Qt::QueuedConnection);
    // Until the run is over: the dialog was answered, and neither loads
    // nor a worker remain.
    while (!answered || control.busy()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ticker.stop();
    std::printf("start %d: total %lld ms; longest gap", i, static_cast<long long>(clock.elapsed()));
    for (int p = 0; p < Phases; ++p) {
      std::printf(" %s %lld ms", kPhaseNames[p], static_cast<long long>(longest[p]));
    }
    std::printf("; counts %s %s %s\n", qPrintable(form.StatusBar1->panelText(1)),
                qPrintable(form.StatusBar1->panelText(3)), qPrintable(form.StatusBar1->panelText(5)));
    std::fflush(stdout);
  }
  return 0;
}
