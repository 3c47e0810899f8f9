#include "ui/Unit1.h"

#include <algorithm>
#include <limits>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QSizeGrip>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QtMath>

#include "run/EditorLines.h"
#include "run/RunController.h"
#include "ui/EditorContextMenu.h"
#include "ui/FileDialogCompletion.h"
#include "ui/FlatSkin.h"
#include "ui/LocalPathDrop.h"
#include "ui/NumberDistributionDialog.h"
#include "ui/NumberFormatDialog.h"
#include "ui/NumberFormatSettings.h"
#include "ui/NumberFormatTexts.h"
#include "ui/PlaceChooserDialog.h"
#include "ui/ProgramIcon.h"
#include "ui/SegmentDataStore.h"
#include "ui/RightAnchor.h"
#include "ui/SegmentEditorFill.h"

namespace {

// The client width the form is laid out for; the path fields keep the
// right margin they have at this width.
constexpr int kDesignWidth = 654;
// Right edges of the status panels; a seventh panel runs to the bar's end.
const QList<int> kStatusPanelEdges = {80, 140, 220, 280, 360, 420};
const char* const kLastChosenProperty = "lastChosenFile";
// What the smallest window still shows whole: a short path in each path
// field and a few segment lines.
constexpr int kMinPathFieldWidth = 160;
constexpr int kMinSegmentLines = 3;

QFileDialog* makeFileDialog(QWidget* parent, const char* name, const QString& title,
                            QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent, title);
  dialog->setObjectName(QString::fromLatin1(name));
  // Qt's own dialog: the same on every desktop, and tests can answer it.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  // Open dialogs take a name that does not exist yet, too.
  dialog->setFileMode(QFileDialog::AnyFile);
  if (mode == QFileDialog::AcceptSave) dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setNameFilter(QStringLiteral("TextFiles(*.txt)"));
  dialog->setDefaultSuffix(QStringLiteral("txt"));
  dialog->setWindowModality(Qt::ApplicationModal);
  tarvex::ui::closeCompletionWithDialog(dialog);
  return dialog;
}

// The engine takes paths as UTF-8 on every system (on Windows it widens them
// at the system call), so a name outside the ANSI code page still works.
std::string enginePath(const QString& path) { return path.toStdString(); }

void setMinimumClientSize(TForm1& form) {
  // Wide enough for the buttons, both path fields at their least, and the
  // status bar's fixed panels with the size grip beside them; the heights
  // of the docked rows are fixed, so only the editor sets a minimum there.
  const auto* grip = form.StatusBar1->findChild<QSizeGrip*>();
  const int pathRightMargin = kDesignWidth - form.Edit1->geometry().right() - 1;
  const int buttons = form.SpeedButton6->geometry().right() + 1 + form.SpeedButton1->x();
  const int paths = form.Edit1->x() + kMinPathFieldWidth + pathRightMargin;
  const int status = kStatusPanelEdges.last() + (grip != nullptr ? grip->sizeHint().width() : 0) + 4;
  form.ClientArea->setMinimumWidth(std::max({buttons, paths, status}));

  QPlainTextEdit* memo = form.Memo1;
  const int frame = 2 * memo->frameWidth();
  const int lines = kMinSegmentLines * memo->fontMetrics().lineSpacing() +
                    2 * qCeil(memo->document()->documentMargin()) + frame;
  memo->setMinimumHeight(std::max(lines, memo->verticalScrollBar()->minimumSizeHint().height() + frame));
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  form_.setupUi(this);
  ClientArea = form_.ClientArea;
  Panel1 = form_.Panel1;
  SpeedButton1 = form_.SpeedButton1;
  SpeedButton4 = form_.SpeedButton4;
  SpeedButton6 = form_.SpeedButton6;
  Panel3 = form_.Panel3;
  SpeedButton2 = form_.SpeedButton2;
  SpeedButton3 = form_.SpeedButton3;
  Edit1 = form_.Edit1;
  Edit2 = form_.Edit2;
  Memo1 = form_.Memo1;
  Panel2 = form_.Panel2;
  Label1 = form_.Label1;
  ProgressBar1 = form_.ProgressBar1;
  Button1 = form_.Button1;
  StatusBar1 = form_.StatusBar1;

  // "宋体" at 12 pixels, or the nearest CJK face installed.
  QFont font = this->font();
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(12);
  setFont(font);
  setWindowIcon(tarvex::ui::programIcon());

  Button1->hide();
  for (QLineEdit* edit : {Edit1, Edit2}) {
    tarvex::ui::anchorRight(edit, kDesignWidth - edit->geometry().right() - 1);
    tarvex::ui::acceptLocalPathDrops(edit);
  }
  // A segment file dropped on the editor is meant as the segment file, not
  // as its address typed among the segments. The editor's drops arrive at
  // its viewport.
  tarvex::ui::acceptLocalPathDrops(Memo1->viewport(), Edit2);

  StatusBar1->setPanelEdges(kStatusPanelEdges);
  StatusBar1->setPanelText(0, QStringLiteral("待处理总数："));
  StatusBar1->setPanelText(2, QStringLiteral("号码段总数："));
  StatusBar1->setPanelText(4, QStringLiteral("符合条件数："));
  StatusBar1->setCountPanels({1, 3, 5});
  // A screen reader names each count by the caption beside it.
  for (const int count : {1, 3, 5}) StatusBar1->setPanelCaption(count, StatusBar1->panelText(count - 1));

  const QColor light = palette().color(QPalette::Light);
  SpeedButton1->setIcon(
      tarvex::ui::speedButtonIcon(QStringLiteral("start"), QStringLiteral("start-disabled"), light));
  SpeedButton4->setIcon(
      tarvex::ui::speedButtonIcon(QStringLiteral("stop"), QStringLiteral("stop-disabled"), light));
  SpeedButton6->setIcon(
      tarvex::ui::speedButtonIcon(QStringLiteral("home"), QStringLiteral("home-disabled"), light));
  for (QToolButton* button : {SpeedButton1, SpeedButton4, SpeedButton6}) button->setIconSize(QSize(16, 16));
  tarvex::ui::applyFlatSkin(ClientArea);
  setMinimumClientSize(*this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  LoadTimer = new QTimer(this);
  LoadTimer->setObjectName(QStringLiteral("LoadTimer"));
  LoadTimer->setInterval(1000);

  OpenDialog1 = makeFileDialog(this, "OpenDialog1", QStringLiteral("打开待处理号码文件"),
                               QFileDialog::AcceptOpen);
  OpenDialog2 = makeFileDialog(this, "OpenDialog2", QStringLiteral("打开错误的号码文件"),
                               QFileDialog::AcceptOpen);
  SaveDialog1 = makeFileDialog(this, "SaveDialog1", QStringLiteral("处理后数据保存为"),
                               QFileDialog::AcceptSave);

  PlaceChooserAction = new QAction(QStringLiteral("按归属地选择号码段…"), this);
  PlaceChooserAction->setObjectName(QStringLiteral("PlaceChooserAction"));
  PlaceChooserAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  PlaceChooserAction->setShortcutContext(Qt::WindowShortcut);
  addAction(PlaceChooserAction);  // the key works from every field
  tarvex::ui::appendToContextMenu(Memo1, {PlaceChooserAction});

  NumberDistributionAction = new QAction(QStringLiteral("号码分布…"), this);
  NumberDistributionAction->setObjectName(QStringLiteral("NumberDistributionAction"));
  NumberDistributionAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  NumberDistributionAction->setShortcutContext(Qt::WindowShortcut);
  addAction(NumberDistributionAction);
  NumberFormatAction = new QAction(QStringLiteral("号码格式…"), this);
  NumberFormatAction->setObjectName(QStringLiteral("NumberFormatAction"));
  tarvex::ui::appendToContextMenu(Edit1, {NumberDistributionAction, NumberFormatAction});
  numberForm_ = tarvex::ui::loadNumberForm();
  showNumberForm();

  // The user's imported segment table, kept with the user's application
  // data, is read off this thread; until it is, the built-in data serves.
  segmentData_ = std::make_unique<tarvex::ui::SegmentDataStore>(
      QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("segment-data")));
  lastPlaceAtlas_ = segmentData_->atlas();
  segmentData_->loadKept([this](const std::exception_ptr& error) {
    if (error) handle([&] { std::rethrow_exception(error); });
  });

  Edit1->setFocus();  // the first field in Tab order has the focus on show
  bindHandlers();
  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  controller_ = std::make_unique<tarvex::RunController>();
  bindController();
  setWindowTitle(QStringLiteral("『Tarvex』V2.0"));
}

void TForm1::FormDestroy() {
  // Ends loads or a run still going before the lists go.
  controller_.reset();
}

void TForm1::bindHandlers() {
  const auto bind = [this](QAbstractButton* button, void (TForm1::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { handle([this, handler] { (this->*handler)(); }); });
  };
  bind(SpeedButton1, &TForm1::SpeedButton1Click);
  bind(SpeedButton4, &TForm1::SpeedButton4Click);
  bind(SpeedButton6, &TForm1::SpeedButton4Click);
  bind(SpeedButton2, &TForm1::SpeedButton2Click);
  bind(SpeedButton3, &TForm1::SpeedButton3Click);
  connect(Timer1, &QTimer::timeout, this, [this] { handle([this] { Timer1Timer(); }); });
  connect(LoadTimer, &QTimer::timeout, this, [this] { handle([this] { showLoadProgress(); }); });

  // Keys stand in for clicks on the buttons, which take no focus; a key does
  // nothing where its button would not react (start disabled during a run).
  const auto key = [this](QKeySequence keys, QAbstractButton* button, bool onlyDuringRun = false) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, button, onlyDuringRun] {
      if (!onlyDuringRun || !SpeedButton1->isEnabled()) button->click();
    });
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_Return), SpeedButton1);
  key(QKeySequence(Qt::CTRL | Qt::Key_Enter), SpeedButton1);  // the keypad's Enter
  key(QKeySequence(Qt::Key_F5), SpeedButton1);
  key(QKeySequence(Qt::Key_Escape), SpeedButton4, true);
  key(QKeySequence(Qt::CTRL | Qt::Key_O), SpeedButton2);
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), SpeedButton3);

  // Queued: the context menu has closed before the dialog opens.
  connect(PlaceChooserAction, &QAction::triggered, this,
          [this] { handle([this] { PlaceChooserClick(); }); }, Qt::QueuedConnection);
  connect(NumberDistributionAction, &QAction::triggered, this,
          [this] { handle([this] { NumberDistributionClick(); }); }, Qt::QueuedConnection);
  connect(NumberFormatAction, &QAction::triggered, this, [this] { handle([this] { NumberFormatClick(); }); },
          Qt::QueuedConnection);
}

void TForm1::bindController() {
  using tarvex::RunController;
  RunController* controller = controller_.get();
  connect(controller, &RunController::countingLines, this,
          [this](std::uint64_t fileBytes) { handle([&] { countingLines(fileBytes); }); });
  connect(controller, &RunController::numbersKnown, this,
          [this](std::int32_t numbers) { handle([&] { numbersKnown(numbers); }); });
  connect(controller, &RunController::countsKnown, this, [this](std::int32_t numbers, std::int32_t segments) {
    handle([&] { countsKnown(numbers, segments); });
  });
  connect(controller, &RunController::runNotStarted, this,
          [this](const std::exception_ptr& error) { handle([&] { runNotStarted(error); }); });
  connect(controller, &RunController::numbersRecounted, this,
          [this](std::int32_t numbers) { handle([&] { numbersRecounted(numbers); }); });
  connect(controller, &RunController::finished, this,
          [this](std::int32_t kept) { handle([&] { runFinished(kept); }); });
  connect(controller, &RunController::failed, this,
          [this](const std::exception_ptr& error) { handle([&] { runFailed(error); }); });
  connect(controller, &RunController::splitFinished, this,
          [this](const tarvex::SplitTotals& totals) { handle([&] { splitFinished(totals); }); });
}

QString TForm1::startFolder(const QFileDialog* dialog) const {
  // The folder of the file named in the dialog's field (the numbers file's
  // for the output): a relative name would mean the program's own folder.
  const QFileInfo named(dialog == OpenDialog2 ? Edit2->text() : Edit1->text());
  if (!named.filePath().isEmpty() && named.isAbsolute() && named.dir().exists()) return named.absolutePath();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QString TForm1::runFileDialog(QFileDialog* dialog) {
  const QString last = dialog->property(kLastChosenProperty).toString();
  // Before any choice, never the folder the program was started in (its
  // install folder, where a user cannot write).
  if (last.isEmpty()) dialog->setDirectory(startFolder(dialog));
  // Shows the last choice again, and drops whatever a cancelled visit typed.
  dialog->selectFile(last);
  if (dialog->exec() != QDialog::Accepted) return {};
  const QString chosen = dialog->selectedFiles().value(0);
  if (!chosen.isEmpty()) dialog->setProperty(kLastChosenProperty, chosen);
  return chosen;
}

void TForm1::SpeedButton2Click() {
  const QString path = runFileDialog(OpenDialog1);
  if (!path.isEmpty()) Edit1->setText(QDir::toNativeSeparators(path));
}

void TForm1::SpeedButton3Click() {
  const QString path = runFileDialog(OpenDialog2);
  if (!path.isEmpty()) Edit2->setText(QDir::toNativeSeparators(path));
}

void TForm1::SpeedButton1Click() {
  if (controller_->busy()) return;  // a start or a run is in progress
  if (Edit1->text().isEmpty()) return;

  // A segment line beyond the editor's line limit is refused before
  // anything is asked or loaded, rather than silently cut.
  tarvex::ListSources sources;
  sources.editorLines = tarvex::editorLines(Memo1->toPlainText());
  tarvex::checkEditorLineLengths(sources.editorLines);

  repaint();
  const QString chosen = runFileDialog(SaveDialog1);
  if (chosen.isEmpty()) return;
  sources.numbersPath = enginePath(Edit1->text());
  sources.segmentPath = enginePath(Edit2->text());
  // The loads run off the window's thread, so that it keeps painting; the
  // controller reports their end.
  const QString adviceKey = Edit1->text() + QLatin1Char('\n') + tarvex::ui::numberFormDescription(numberForm_);
  if (controller_->start(std::move(sources), enginePath(chosen), numberForm_)) {
    runAdviceKey_ = adviceKey;
    SpeedButton1->setEnabled(false);
    // A load that lasts beyond a tick shows how far it has read.
    LoadTimer->start();
  }
}

void TForm1::showBytesRead(const tarvex::ReadProgress& progress) {
  const std::uint64_t fileBytes = progress.fileBytes.load(std::memory_order_relaxed);
  // In units large enough for the size to fit the bar's range.
  int shift = 0;
  while ((fileBytes >> shift) > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) ++shift;
  const int maximum = static_cast<int>(fileBytes >> shift);
  if (ProgressBar1->maximum() != maximum || ProgressBar1->minimum() != 0) ProgressBar1->setRange(0, maximum);
  const std::uint64_t done = progress.bytesDone.load(std::memory_order_relaxed) >> shift;
  ProgressBar1->setValue(static_cast<int>(std::min<std::uint64_t>(done, static_cast<std::uint64_t>(maximum))));
}

void TForm1::showLoadProgress() {
  if (!controller_->loading()) return;
  const tarvex::ReadProgress& progress = controller_->loadProgress();
  if (!barBeforeLoads_) barBeforeLoads_ = BarState{ProgressBar1->maximum(), ProgressBar1->value()};
  showBytesRead(progress);
  if (countingLines_) {
    keepPanelsBeforeLoads();
    StatusBar1->setPanelText(1, QString::number(progress.lines.load(std::memory_order_relaxed)));
  }
}

void TForm1::keepPanelsBeforeLoads() {
  if (!panelsBeforeLoads_) panelsBeforeLoads_ = QStringList{StatusBar1->panelText(1), StatusBar1->panelText(3)};
}

void TForm1::countingLines(std::uint64_t /*fileBytes*/) {
  // The count of a big file shows on the bar from its start, at every tick
  // of Timer1, with the lines counted so far.
  countingLines_ = true;
  LoadTimer->stop();
  showLoadProgress();
  Timer1->start();
}

void TForm1::numbersKnown(std::int32_t numbers) {
  countingLines_ = false;
  keepPanelsBeforeLoads();
  StatusBar1->setPanelText(1, QString::number(numbers));
}

void TForm1::countsKnown(std::int32_t numbers, std::int32_t segments) {
  LoadTimer->stop();
  countingLines_ = false;
  panelsBeforeLoads_.reset();
  StatusBar1->setPanelText(1, QString::number(numbers));
  StatusBar1->setPanelText(3, QString::number(segments));
  ProgressBar1->setRange(0, numbers);
  // The loads' bytes mean nothing against lines.
  if (std::exchange(barBeforeLoads_, std::nullopt)) ProgressBar1->setValue(0);
  Timer1->start();
}

void TForm1::runNotStarted(const std::exception_ptr& error) {
  SpeedButton1->setEnabled(true);
  LoadTimer->stop();
  countingLines_ = false;
  if (const std::optional<BarState> before = std::exchange(barBeforeLoads_, std::nullopt)) {
    // Loads that were stopped or failed: the bar as it was before.
    Timer1->stop();
    ProgressBar1->setRange(0, before->maximum);
    ProgressBar1->setValue(before->value);
  }
  if (const std::optional<QStringList> before = std::exchange(panelsBeforeLoads_, std::nullopt)) {
    StatusBar1->setPanelText(1, before->value(0));
    StatusBar1->setPanelText(3, before->value(1));
  }
  if (error) std::rethrow_exception(error);
}

void TForm1::numbersRecounted(std::int32_t numbers) { StatusBar1->setPanelText(1, QString::number(numbers)); }

void TForm1::SpeedButton4Click() { controller_->stop(); }

void TForm1::Timer1Timer() {
  if (controller_->splitting()) {
    showSplitProgress();
    return;
  }
  if (controller_->loading()) {
    // Only the count of a big numbers file ticks during the loads.
    showLoadProgress();
    return;
  }
  const std::int32_t processed = controller_->processedCount();
  Label1->setText(QString::number(processed));
  // A big file that another program grew since its count runs past the
  // bar's end; the bar then stays full.
  ProgressBar1->setValue(std::min(processed, ProgressBar1->maximum()));
}

void TForm1::Button1Click() {
  // The filter run the controller's worker performs. Called here it runs on
  // this thread, which needs the lists to itself.
  if (controller_->busy()) return;
  controller_->filterRun();
}

void TForm1::runFinished(std::int32_t kept) {
  SpeedButton1->setEnabled(true);
  Timer1->stop();
  ProgressBar1->setValue(0);
  StatusBar1->setPanelText(5, QString::number(kept));
  if (kept == 0) adviseNumberForm();
}

void TForm1::adviseNumberForm() {
  const std::optional<tarvex::NumberForm>& hint = controller_->formHint();
  if (!hint || advised_.contains(runAdviceKey_)) return;
  advised_.insert(runAdviceKey_);
  QMessageBox box(QMessageBox::Information, QString::fromLatin1(tarvex::ui::kApplicationTitle),
                  tarvex::ui::numberFormHintText(*hint), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("NumberFormHintBox"));
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

void TForm1::showNumberForm() {
  const QString description = tarvex::ui::numberFormDescription(numberForm_);
  Edit1->setToolTip(description.isEmpty() ? QString() : QStringLiteral("号码格式：") + description);
}

void TForm1::NumberFormatClick() {
  tarvex::ui::NumberFormatDialog dialog(numberForm_, Edit1->text(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  numberForm_ = dialog.form();
  tarvex::ui::saveNumberForm(numberForm_);
  showNumberForm();
}

void TForm1::runFailed(const std::exception_ptr& error) {
  SpeedButton1->setEnabled(true);
  Timer1->stop();
  ProgressBar1->setValue(0);
  // A failed run shows no match count; the user is told why no output
  // was written.
  std::rethrow_exception(error);
}

void TForm1::PlaceChooserClick() {
  // The last choice's places, as the data in use names them now.
  const tarvex::AtlasChoice start =
      tarvex::sameChoiceIn(*lastPlaceAtlas_, lastPlaceChoice_, *segmentData_->atlas());
  tarvex::ui::PlaceChooserDialog dialog(start, *segmentData_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  lastPlaceChoice_ = dialog.choice();
  lastPlaceAtlas_ = dialog.atlas();
  const std::vector<std::string> segments =
      tarvex::ui::PlaceChooserDialog::segmentsOf(*lastPlaceAtlas_, lastPlaceChoice_);
  // Half a million lines take the editor a moment or two: the window is
  // drawn whole where the dialog was, and waits with the busy cursor.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
  } restore;
  repaint();
  tarvex::ui::fillSegmentEditor(Memo1, segments, dialog.fill());
}

void TForm1::NumberDistributionClick() {
  if (Edit1->text().isEmpty()) {
    QMessageBox::information(this, QString::fromLatin1(tarvex::ui::kApplicationTitle),
                             QStringLiteral("还没有选择号码文件：请先在“待处理的手机号码数据文件”一栏选择或填入号码文件。"));
    return;
  }
  tarvex::ui::NumberDistributionDialog dialog(Edit1->text(), segmentData_->atlas(), !controller_->busy(), this,
                                              DistributionSplit, numberForm_);
  if (dialog.exec() != QDialog::Accepted || !dialog.splitChoice()) return;
  if (controller_->busy()) return;  // a run began meanwhile
  const tarvex::ui::NumberDistributionDialog::SplitChoice& choice = *dialog.splitChoice();
  tarvex::SplitRequest request;
  request.numbersPath = enginePath(Edit1->text());
  request.folder = enginePath(choice.folder);
  request.fields = choice.fields;
  request.atlas = segmentData_->atlas();
  request.onlySegments = choice.onlySegments;
  request.form = numberForm_;  // the form the dialog counted with
  if (choice.onlySegments) {
    // The segments a start would run with: the segment file and the editor.
    request.segmentPath = enginePath(Edit2->text());
    request.editorLines = tarvex::editorLines(Memo1->toPlainText());
  }
  if (!controller_->startSplit(std::move(request))) return;
  splitFolder_ = choice.folder;
  SpeedButton1->setEnabled(false);
  ProgressBar1->setValue(0);
  Label1->setText(QStringLiteral("0"));
  Timer1->start();
}

void TForm1::showSplitProgress() {
  const tarvex::ReadProgress& progress = controller_->splitProgress();
  showBytesRead(progress);
  Label1->setText(QString::number(controller_->processedCount()));
}

void TForm1::splitFinished(const tarvex::SplitTotals& totals) {
  SpeedButton1->setEnabled(true);
  Timer1->stop();
  Label1->setText(QString::number(totals.lines));
  ProgressBar1->setValue(0);
  QString text = QStringLiteral("已分别保存 %1 个文件，共 %2 个号码。").arg(totals.files).arg(totals.kept);
  if (totals.stopped) {
    text = QStringLiteral("已停止：只分拣了前 %1 行。").arg(totals.lines) + text;
  }
  QMessageBox box(QMessageBox::Information, QString::fromLatin1(tarvex::ui::kApplicationTitle), text,
                  QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("SplitEndBox"));
  QPushButton* open = nullptr;
  if (QFileInfo(splitFolder_).isDir()) {
    open = box.addButton(QStringLiteral("打开文件夹"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("OpenFolderButton"));
  }
  QPushButton* close = box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
  close->setObjectName(QStringLiteral("CloseButton"));
  box.setDefaultButton(close);
  box.exec();
  if (open != nullptr && box.clickedButton() == open) QDesktopServices::openUrl(QUrl::fromLocalFile(splitFolder_));
}

void TForm1::showEvent(QShowEvent* event) {
  // Centred on the desktop the first time it is shown, before it is mapped.
  if (!placed_ && !event->spontaneous()) {
    placed_ = true;
    if (const QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QMainWindow::showEvent(event);
}
