#pragma once
// NumberDistributionDialog: "号码分布", where the lines of a numbers file
// come from. It counts the file on a thread of its own (NumberDistribution.h,
// the atlas it is given), showing the bytes read of the file's size and the
// lines counted, with 停止; closing it (关闭, Esc, the window's close) stops
// the count and waits for it. Then a tree: the provinces, each unfolding to
// its cities, 未知归属地 (mobile numbers whose segment has no place), 非手机号码的行
// and 合计; per row the numbers of each carrier and the total, and a bar
// drawn to the scale of the largest row at its level, the carriers stacked
// in their colours. Rows sort by count (largest first, the default) or by
// name (the header or the 排序 choice); the last three rows stay last. A
// stopped count shows what it counted and says it is partial; an error
// shows in the dialog, its text and its cause (ErrorBox.h, ErrorCause.h).
//
// 分别保存…: with 省, 市 (which brings its province) or 运营商 ticked, asks
// for a folder (starting in the numbers file's folder) and accepts the
// dialog with splitChoice(); the window then runs the split. Enabled only
// when the window allows a split (no run in progress).
//
// Threads: window thread only; the count's thread is the dialog's own.

#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "engine/atlas/SegmentAtlas.h"
#include "engine/base/ReadProgress.h"
#include "engine/filter/NumberForm.h"
#include "engine/filter/OrderedRun.h"
#include "engine/reports/NumberDistribution.h"
#include "engine/split/SplitNames.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarvex {
class HandOverThread;
}

namespace tarvex::ui {

class NumberDistributionDialog : public QDialog {
  Q_OBJECT

 public:
  struct SplitChoice {
    QString folder;
    SplitFields fields;
    bool onlySegments = false;  // 只保存号码段表中的号码
  };

  // Starts the count at once, of each line's number as `form` reads it
  // (named below the file when it is not the plain form). `split` (threads,
  // piece size, a hook at each piece) is where tests hold a count; the
  // programs give none.
  NumberDistributionDialog(const QString& numbersPath, std::shared_ptr<const SegmentAtlas> atlas, bool canSplit,
                           QWidget* parent = nullptr, const RunSplit& split = {}, const NumberForm& form = {});
  ~NumberDistributionDialog() override;

  bool counting() const { return thread_ != nullptr; }
  // The counts shown: after the count ended (stopped or not), else null.
  const NumberDistribution* counts() const { return counts_ ? &*counts_ : nullptr; }
  // Set when 分别保存… accepted the dialog.
  const std::optional<SplitChoice>& splitChoice() const { return splitChoice_; }
  // Asks the count to stop; its counts so far are then shown.
  void stop();
  // The progress shown, now rather than at the next tick.
  void showProgress();

 public slots:
  void reject() override;

 signals:
  // The count has ended (finished, stopped or failed) and what it found is shown.
  void countEnded();

 private:
  void countFinished();
  void showCounts();
  void sortRows();
  void showSplitFields();
  void askFolder();
  void showFailure(const std::exception_ptr& error);

  const QString path_;
  const std::shared_ptr<const SegmentAtlas> atlas_;
  const bool canSplit_;
  ReadProgress progress_;
  std::atomic<bool> stopRequested_{false};
  std::optional<NumberDistribution> counts_;
  std::unique_ptr<HandOverThread> thread_;
  QTimer* tick_ = nullptr;

  QLabel* fileLabel_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* sortBy_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* errorCause_ = nullptr;
  QCheckBox* province_ = nullptr;
  QCheckBox* city_ = nullptr;
  QCheckBox* carrier_ = nullptr;
  QCheckBox* onlySegments_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* split_ = nullptr;
  QPushButton* close_ = nullptr;
  QFileDialog* folderDialog_ = nullptr;
  int barShift_ = 0;
  std::optional<SplitChoice> splitChoice_;
};

}  // namespace tarvex::ui
