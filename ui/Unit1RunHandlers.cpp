// Run control's handlers of TForm1: the start sequence (SpeedButton1Click),
// the stop command (SpeedButton4Click, also bound to SpeedButton6), the
// progress tick (Timer1Timer), the filter run the worker calls
// (Button1Click) and the completion that the worker hands back.
//
// One run at a time: from the worker's start to its completion the three
// lists, OutputPath and the worker belong to the run; the start button is
// disabled meanwhile and nothing here touches them until completion.

#include <QFile>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "engine/FilterRun.h"
#include "engine/ListFile.h"
#include "run/EditorLines.h"
#include "ui/Unit1.h"

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

void TForm1::SpeedButton1Click() {
  if (WorkerThread != nullptr) return;  // a run is in progress
  if (Edit1->text().isEmpty()) return;

  // A segment line beyond the editor's line limit is refused before
  // anything is asked or loaded, rather than silently cut.
  const std::vector<std::string> extraSegments = tarvex::editorLines(Memo1->toPlainText());
  if (const auto line = tarvex::firstOverlongEditorLine(extraSegments)) {
    throw std::runtime_error("Segment line " + std::to_string(*line) + " is longer than " +
                             std::to_string(tarvex::kMaxEditorLineLength) + " characters");
  }

  repaint();
  const QString chosen = runFileDialog(SaveDialog1);
  if (chosen.isEmpty()) return;
  OutputPath = localPath(chosen);

  // Lists are reloaded only from files that exist; otherwise they keep
  // what the previous run left in them.
  const std::string numbersPath = localPath(Edit1->text());
  if (tarvex::fileExists(numbersPath)) NumberList->load(numbersPath);
  const std::string segmentPath = localPath(Edit2->text());
  if (tarvex::fileExists(segmentPath)) SegmentList->load(segmentPath);
  if (!extraSegments.empty()) SegmentList->addLines(extraSegments);

  StatusBar1->setPanelText(1, QString::number(NumberList->count()));
  StatusBar1->setPanelText(3, QString::number(SegmentList->count()));
  ProgressBar1->setRange(0, NumberList->count());
  Timer1->start();

  WorkerThread = new sendmsgthread([this] { Button1Click(); }, this);
  SpeedButton1->setEnabled(false);
  WorkerThread->start();
  if (!WorkerThread->isRunning() && !WorkerThread->isFinished()) {
    // The system refused the thread; no run owns the lists after all.
    delete WorkerThread;
    WorkerThread = nullptr;
    SpeedButton1->setEnabled(true);
    throw std::runtime_error("Thread creation error: the system refused a new thread");
  }
}

void TForm1::SpeedButton4Click() { StopRequested.store(true, std::memory_order_relaxed); }

void TForm1::Timer1Timer() {
  const std::int32_t processed = ProcessedCount.load(std::memory_order_relaxed);
  Label1->setText(QString::number(processed));
  ProgressBar1->setValue(processed);
}

void TForm1::Button1Click() {
  // Worker thread: no widget is touched here; the outcome goes to the
  // window's thread by a queued call, which Qt drops if the window is gone.
  try {
    tarvex::runFilter(*NumberList, *SegmentList, *ResultList, OutputPath, ProcessedCount,
                      StopRequested);
  } catch (const std::exception& error) {
    QMetaObject::invokeMethod(
        this, [this, text = QByteArray(error.what())] { runFailed(text); }, Qt::QueuedConnection);
    return;
  }
  QMetaObject::invokeMethod(this, [this] { runCompleted(); }, Qt::QueuedConnection);
}

void TForm1::runCompleted() {
  endRun();
  StatusBar1->setPanelText(5, QString::number(ResultList->count()));
}

void TForm1::runFailed(const QByteArray& text) {
  // A failed run ends like a finished one, except that the match count is
  // not shown and the user is told why no output was written.
  endRun();
  tarvex::ui::showError(this, text.constData());
}

void TForm1::endRun() {
  if (WorkerThread != nullptr) {
    // The hand-over is the worker's last act, so this wait is only for the
    // thread to return from its body.
    WorkerThread->wait();
    delete WorkerThread;
    WorkerThread = nullptr;
  }
  SpeedButton1->setEnabled(true);
  Timer1->stop();
  ProgressBar1->setValue(0);
}

void TForm1::stopWorker() {
  if (WorkerThread == nullptr) return;
  WorkerThread->requestInterruption();
  // A run clears the flag when it starts, so keep setting it until the
  // worker has ended: a close just after the start must stop it too.
  do StopRequested.store(true, std::memory_order_relaxed);
  while (!WorkerThread->wait(QDeadlineTimer(20)));
  delete WorkerThread;
  WorkerThread = nullptr;
}
