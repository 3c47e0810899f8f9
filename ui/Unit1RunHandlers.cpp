// Run control's handlers of TForm1: the start sequence (SpeedButton1Click,
// then listsLoaded once its loads have ended), the stop command
// (SpeedButton4Click, also bound to SpeedButton6), the progress tick
// (Timer1Timer), the filter run the worker calls (Button1Click) and the
// completion (runEnded). The work itself is in run/; here are the widgets.
//
// One run at a time: from the start of the loads to the run's completion the
// start button is disabled; the lists belong to the loading thread, then to
// the worker, and nothing here touches them until that thread's finished()
// has arrived and its outcome has been read.

#include <QFile>
#include <QTimer>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/FilterRun.h"
#include "run/EditorLines.h"
#include "run/ListReload.h"
#include "ui/Unit1.h"

namespace {

// The engine takes paths as UTF-8 on every system (on Windows it widens them
// at the system call), so a name outside the ANSI code page still works.
std::string enginePath(const QString& path) { return path.toStdString(); }

}  // namespace

void TForm1::SpeedButton1Click() {
  if (loadThread_ != nullptr || WorkerThread != nullptr) return;  // a run is in progress
  if (Edit1->text().isEmpty()) return;

  // A segment line beyond the editor's line limit is refused before
  // anything is asked or loaded, rather than silently cut.
  tarvex::ListSources sources;
  sources.editorLines = tarvex::editorLines(Memo1->toPlainText());
  tarvex::checkEditorLineLengths(sources.editorLines);

  repaint();
  const QString chosen = runFileDialog(SaveDialog1);
  if (chosen.isEmpty()) return;
  OutputPath = enginePath(chosen);

  // The loads run off the window's thread so that it keeps painting; the
  // start sequence goes on in listsLoaded.
  sources.numbersPath = enginePath(Edit1->text());
  sources.segmentPath = enginePath(Edit2->text());
  loadCancel_.store(false, std::memory_order_relaxed);
  loadThread_ = new tarvex::HandOverThread(
      [sources = std::move(sources), numbers = NumberList.get(), segments = SegmentList.get(),
       cancel = tarvex::CancelToken(loadCancel_), env = fileEnv_] {
        tarvex::reloadLists(sources, *numbers, *segments, cancel, env ? *env : tarvex::FileEnv::standard());
      },
      this);
  connect(loadThread_, &QThread::finished, this, [this] {
    handle([this] { listsLoaded(); });
    emit startSequenceEnded();
  });
  SpeedButton1->setEnabled(false);
  loadThread_->start();
  if (!loadThread_->isRunning() && !loadThread_->isFinished()) {
    delete std::exchange(loadThread_, nullptr);
    SpeedButton1->setEnabled(true);
    throw std::runtime_error("Thread creation error: the system refused a new thread");
  }
}

void TForm1::listsLoaded() {
  tarvex::HandOverThread* loader = std::exchange(loadThread_, nullptr);
  const std::exception_ptr failure = loader->failure();
  loader->deleteLater();

  // A stop during the loads ends the start sequence quietly, even when the
  // last load had just completed: nothing is run or written.
  if (failure || loadCancel_.load(std::memory_order_relaxed)) {
    SpeedButton1->setEnabled(true);
    if (failure && !tarvex::isCancellation(failure)) std::rethrow_exception(failure);
    return;
  }

  StatusBar1->setPanelText(1, QString::number(NumberList->count()));
  StatusBar1->setPanelText(3, QString::number(SegmentList->count()));
  ProgressBar1->setRange(0, NumberList->count());
  Timer1->start();

  // The run starts with no stop request: one made before it (with no run
  // going, or during the loads) is spent.
  StopRequested.store(false, std::memory_order_relaxed);
  WorkerThread = new sendmsgthread([this] { Button1Click(); }, this);
  connect(WorkerThread, &QThread::finished, this, [this] { handle([this] { runEnded(); }); });
  WorkerThread->start();
  if (!WorkerThread->isRunning() && !WorkerThread->isFinished()) {
    // The system refused the thread; no run owns the lists after all.
    delete std::exchange(WorkerThread, nullptr);
    SpeedButton1->setEnabled(true);
    throw std::runtime_error("Thread creation error: the system refused a new thread");
  }
}

void TForm1::SpeedButton4Click() {
  StopRequested.store(true, std::memory_order_relaxed);
  if (loadThread_ != nullptr) loadCancel_.store(true, std::memory_order_relaxed);
}

void TForm1::Timer1Timer() {
  const std::int32_t processed = ProcessedCount.load(std::memory_order_relaxed);
  Label1->setText(QString::number(processed));
  ProgressBar1->setValue(processed);
}

void TForm1::Button1Click() {
  // Worker thread: no widget is touched here. An error ends the run and
  // reaches the window through the worker's outcome.
  tarvex::runFilter(*NumberList, *SegmentList, *ResultList, OutputPath, ProcessedCount,
                    tarvex::CancelToken(StopRequested));
}

void TForm1::runEnded() {
  sendmsgthread* worker = std::exchange(WorkerThread, nullptr);
  const std::exception_ptr failure = worker->failure();
  worker->deleteLater();

  SpeedButton1->setEnabled(true);
  Timer1->stop();
  ProgressBar1->setValue(0);
  // A failed run shows no match count; the user is told why no output
  // was written.
  if (failure) std::rethrow_exception(failure);
  StatusBar1->setPanelText(5, QString::number(ResultList->count()));
}

void TForm1::stopWorker() {
  if (loadThread_ != nullptr) {
    // A load gives up between two chunks of its file once cancelled.
    loadCancel_.store(true, std::memory_order_relaxed);
    loadThread_->requestInterruption();
    loadThread_->wait();
    (void)loadThread_->failure();  // orders the load's writes before the lists' release
    delete std::exchange(loadThread_, nullptr);
  }
  if (WorkerThread != nullptr) {
    WorkerThread->requestInterruption();
    StopRequested.store(true, std::memory_order_relaxed);
    WorkerThread->wait();
    (void)WorkerThread->failure();
    delete std::exchange(WorkerThread, nullptr);
  }
}
