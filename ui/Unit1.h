#pragma once
// TForm1: Tarvex's one window (Form1). It holds every control under its
// designer name (Edit1, Memo1, SpeedButton1, ...), the progress timer Timer1
// and the file dialogs, and shows what the run controller
// (run/RunController.h) reports. FormCreate (from the constructor) creates
// the controller, and with it NumberList, SegmentList and ResultList;
// FormDestroy (from the destructor) releases it, which ends loads or a run
// still going and then the lists: the lists, the threads and the stop flags
// live there, exactly as long as the window, never here.
//
// Every click, tick and controller report is handled through the error
// guard (ErrorBox.h). Window thread only.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QMainWindow>
#include <QSet>
#include <QString>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/OrderedRun.h"
#include "engine/split/SplitRun.h"
#include "ui/ErrorBox.h"
#include "ui/ui_Unit1.h"

class QAction;
class QFileDialog;
class QShowEvent;
class QTimer;

namespace tarvex {
class RunController;
namespace ui {
class SegmentDataStore;
}
}  // namespace tarvex

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls (owned by the window through its form), for the handlers
  // and for tests.
  QWidget* ClientArea = nullptr;
  QFrame* Panel1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton6 = nullptr;
  QFrame* Panel3 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  tarvex::ui::PanelStatusBar* StatusBar1 = nullptr;

  // Periodic, 1000 ms, disabled at start; its tick is Timer1Timer.
  QTimer* Timer1 = nullptr;
  // Periodic, 1000 ms, running while the loads of a start go on: a load
  // that lasts shows its progress from its first tick (tests shorten it).
  QTimer* LoadTimer = nullptr;
  // One dialog object each, so each remembers the name chosen in it.
  QFileDialog* OpenDialog1 = nullptr;
  QFileDialog* OpenDialog2 = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  // "按归属地选择号码段…": in the segment editor's context menu and on Ctrl+G
  // anywhere in the window; its handler is PlaceChooserClick.
  QAction* PlaceChooserAction = nullptr;
  // "号码分布…": in the numbers path field's context menu and on Ctrl+D
  // anywhere in the window; its handler is NumberDistributionClick.
  QAction* NumberDistributionAction = nullptr;
  // "号码格式…": in the numbers path field's context menu, beside 号码分布…;
  // its handler is NumberFormatClick.
  QAction* NumberFormatAction = nullptr;
  // How the distribution dialog's count is cut (OrderedRun.h): where tests
  // hold a count; the program leaves it as it is.
  tarvex::RunSplit DistributionSplit;

  void FormCreate();
  void FormDestroy();

  // How the runs, the distribution's count and the split read each line's
  // number (NumberForm.h): kept in the user's settings
  // (NumberFormatSettings.h), read when the window is made, and named in
  // Edit1's tooltip while it is not the plain form.
  const tarvex::NumberForm& numberForm() const { return numberForm_; }

  // The run control behind the window: null only between FormDestroy and
  // the end of the window. Tests read the lists and the run state there.
  tarvex::RunController* runController() const { return controller_.get(); }
  // The segment data in use (the built-in data, or the user's imported
  // table over it), for the place chooser; made with the window, which
  // then starts loading the table an earlier import kept.
  tarvex::ui::SegmentDataStore& segmentData() const { return *segmentData_; }

  // Shows the dialog modally with the name chosen last in it filled in;
  // before any choice in it, in startFolder(). Returns the chosen full
  // path, or an empty string when cancelled (the remembered name then stays
  // as it was).
  QString runFileDialog(QFileDialog* dialog);
  // Where a dialog with no name chosen yet opens: the folder of the file
  // named in its path field (Edit1's for the save dialog) when that is a
  // full path to a folder that exists, else the user's documents folder,
  // else the home folder.
  QString startFolder(const QFileDialog* dialog) const;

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
  // Where the numbers file's lines come from (NumberDistributionDialog.h),
  // for the file named in Edit1; an empty Edit1 is told instead. A split
  // asked for there runs through the controller as a run does (the start
  // button disabled, Timer1 showing the bytes read and the lines examined,
  // 停止 stopping it); its end is told with the files and numbers written,
  // offering to open the folder.
  void NumberDistributionClick();
  // How each line's number is read (NumberFormatDialog.h), for the file
  // named in Edit1; what it accepts is kept for the next start too.
  void NumberFormatClick();

  // Run control, forwarded to the controller: the start sequence up to the
  // save dialog, the stop command (also bound to SpeedButton6), the
  // progress tick and the filter run the worker performs (hidden Button1).
  void SpeedButton1Click();
  void SpeedButton4Click();
  void Timer1Timer();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void bindHandlers();
  void bindController();

  // What the controller reports: the count of a big numbers file begins;
  // the numbers of a start are loaded or counted; the loads' counts as the
  // run starts; a start that ended without a run; a big file's lines as its
  // run found them; a run's completion or failure.
  void countingLines(std::uint64_t fileBytes);
  void numbersKnown(std::int32_t numbers);
  void countsKnown(std::int32_t numbers, std::int32_t segments);
  void runNotStarted(const std::exception_ptr& error);
  void numbersRecounted(std::int32_t numbers);
  void runFinished(std::int32_t kept);
  void runFailed(const std::exception_ptr& error);
  void splitFinished(const tarvex::SplitTotals& totals);
  // Timer1's tick during a split: the bar by the bytes read of the file.
  void showSplitProgress();
  // Edit1's tooltip for the number form in use.
  void showNumberForm();
  // After a run that kept nothing: the controller's advice of another
  // number form (RunController::formHint), once per numbers file and form.
  void adviseNumberForm();

  Ui::TForm1 form_;
  std::unique_ptr<tarvex::RunController> controller_;

  // While the loads of a start go on, the bar shows the bytes read of the
  // file being read (from the first tick of LoadTimer, or at once for the
  // count of a big numbers file, which Timer1 ticks); status panel 1 shows the numbers
  // as soon as they are known (the lines counted so far, in a count). What
  // the bar and the count panels showed before is kept for a start that
  // ends without a run, which shows it again.
  void showLoadProgress();
  // The bar by a file's bytes read (a load's or a split's), in units that
  // fit its int range.
  void showBytesRead(const tarvex::ReadProgress& progress);
  void keepPanelsBeforeLoads();
  bool countingLines_ = false;
  struct BarState {
    int maximum = 0;
    int value = 0;
  };
  std::optional<BarState> barBeforeLoads_;
  std::optional<QStringList> panelsBeforeLoads_;  // panels 1 and 3

  bool placed_ = false;
  std::unique_ptr<tarvex::ui::SegmentDataStore> segmentData_;
  // Nothing ticked and every carrier box (未知运营商 too, as the command
  // line's --place takes every carrier), until a choice is accepted; the
  // atlas it was made in, to find its places in the data in use next time.
  tarvex::AtlasChoice lastPlaceChoice_{{}, false, tarvex::AtlasChoice::kAnyCarrier};
  std::shared_ptr<const tarvex::SegmentAtlas> lastPlaceAtlas_;
  // The folder of the split in progress (or the last one), as chosen.
  QString splitFolder_;
  tarvex::NumberForm numberForm_;
  // The numbers path and form of the run in progress (or the last one);
  // those that were advised another form already.
  QString runAdviceKey_;
  QSet<QString> advised_;
};
