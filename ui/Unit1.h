#pragma once
// TForm1: Tarvex's one window (Form1). It holds every control under its
// designer name (the Ui::TForm1 members: Edit1, Memo1, SpeedButton1, ...),
// the three lists, the progress timer Timer1 and the file dialogs.
//
// Lifetime: FormCreate (from the constructor) creates NumberList,
// SegmentList and ResultList; FormDestroy (from the destructor) releases
// them in that order. While the start sequence's loads or a run are in
// progress the lists belong to the loading thread or the worker, and the
// window does not touch them.
//
// Every click and tick handler is entered through the error guard
// (ErrorBox.h). Window thread only, except Button1Click, which the worker
// calls.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <QMainWindow>
#include <QString>

#include "engine/KeptLines.h"
#include "engine/LineList.h"
#include "engine/SegmentSet.h"
#include "engine/atlas/SegmentAtlas.h"
#include "run/ListReload.h"
#include "run/sendmsgthread.h"
#include "ui/ErrorBox.h"
#include "ui/ui_Unit1.h"

class QAction;
class QFileDialog;
class QShowEvent;
class QTimer;

class TForm1 : public QMainWindow, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The lists of the window's unit.
  std::unique_ptr<tarvex::LineList> NumberList;
  std::unique_ptr<tarvex::SegmentSet> SegmentList;
  std::unique_ptr<tarvex::KeptLines> ResultList;

  // Run control as tests see it (window thread): the start sequence's
  // loads are in progress; a run's worker is in progress; the run's count
  // of examined lines.
  bool loading() const { return loadThread_ != nullptr; }
  bool running() const { return WorkerThread != nullptr; }
  std::int32_t processedCount() const { return ProcessedCount.load(std::memory_order_relaxed); }
  bool stopRequested() const { return StopRequested.load(std::memory_order_relaxed); }
  // Tests: the file environment of the loads from the next start on (the
  // standard one when null); a test holds a load there.
  void setFileEnv(std::shared_ptr<tarvex::FileEnv> env) { fileEnv_ = std::move(env); }

  // Periodic, 1000 ms, disabled at start; its tick is Timer1Timer.
  QTimer* Timer1 = nullptr;
  // One dialog object each, so each remembers the name chosen in it.
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* OpenDialog2 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  // "按归属地选择号码段…": in the segment editor's context menu and on Ctrl+G
  // anywhere in the window; its handler is PlaceChooserClick.
  QAction* PlaceChooserAction = nullptr;

  void FormCreate();
  void FormDestroy();

  // Shows the dialog modally with the name chosen last in it filled in.
  // Returns the chosen full path, or an empty string when cancelled (the
  // remembered name then stays as it was).
  QString runFileDialog(QFileDialog* dialog);

  // Runs a handler through the error guard, with this window as the
  // error box's parent.
  template <class Handler>
  void handle(Handler&& handler) {
    tarvex::ui::guarded(this, std::forward<Handler>(handler));
  }

 public slots:
  // The file choosers.
  void SpeedButton2Click();
  void SpeedButton3Click();
  // Segments by place and carrier: runs the chooser, starting from the
  // choice accepted last since the window opened, and puts what it accepts
  // into the segment editor (replaced or added, one undo step).
  void PlaceChooserClick();

  // Run control: the start sequence, the stop command (also bound to
  // SpeedButton6), the progress tick and the filter run that the worker
  // calls. Their bodies live in Unit1RunHandlers.cpp.
  void SpeedButton1Click();
  void SpeedButton4Click();
  void Timer1Timer();
  void Button1Click();

 signals:
  // The start sequence has ended after its loads: the run started, or the
  // loads failed or were stopped (window thread).
  void startSequenceEnded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void bindHandlers();

  // The rest of the start sequence, once its loads have ended.
  void listsLoaded();
  // Completion of a run, once its worker has finished: releases it (the
  // run then no longer owns the lists), enables start, stops the progress,
  // then shows the match count or the error that ended the run.
  void runEnded();
  // Ends loads or a run still going (window closing): asks them to stop and
  // waits, so that nothing they use goes away under them.
  void stopWorker();

  // Run state shared with the worker: the run writes ProcessedCount, the
  // progress tick reads it; the stop command sets StopRequested, the run
  // reads it before each line and clears it when it starts.
  std::atomic<std::int32_t> ProcessedCount{0};
  std::atomic<bool> StopRequested{false};
  // The output file of the run in progress (8-bit path); set by the start
  // sequence before its loads, read by the worker when it saves.
  std::string OutputPath;
  // The worker of the run in progress; nullptr otherwise. From its start to
  // its finished() the lists belong to it.
  sendmsgthread* WorkerThread = nullptr;
  // The thread reloading the lists for the start sequence; nullptr
  // otherwise. While it runs the lists belong to it.
  tarvex::HandOverThread* loadThread_ = nullptr;
  // Set by the stop command (or closing) during the loads; cleared when
  // loads begin. Read by the loading thread.
  std::atomic<bool> loadCancel_{false};
  std::shared_ptr<tarvex::FileEnv> fileEnv_;

  bool placed_ = false;
  // Nothing ticked and the four carriers, until a choice is accepted.
  tarvex::AtlasChoice lastPlaceChoice_;
};
