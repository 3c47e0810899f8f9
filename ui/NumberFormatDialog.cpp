/*
 * Shows the choice of a NumberForm in widgets and previews its effect on the numbers file. The
 * widgets are the choice's store: the constructor fills them from the given form, and form() reads
 * them back for the preview and the caller. The file's start is read once, by readStart in the
 * constructor, and later changes only work through start_ again. A toggled check box runs
 * showChoice before showPreview, because the first may untick or disable a box that form() then
 * reads. When reading fails, unreadable_ holds the sentence that showPreview puts above an empty
 * table.
 */
#include "ui/NumberFormatDialog.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/base/EngineError.h"
#include "engine/files/NumbersStream.h"
#include "engine/text/FirstLines.h"
#include "engine/filter/FilePieces.h"
#include "engine/filter/FormNumber.h"
#include "engine/reports/NumberDistribution.h"
#include "engine/text/Gb18030.h"
#include "ui/ErrorCause.h"
#include "ui/NumberFormatSettings.h"
#include "ui/NumberFormatTexts.h"

namespace tarvex::ui {

namespace {

// The delimiter choice's entries, in the order shown; '\0': found from the text.
constexpr std::array<char, 5> kDelimiters = {'\0', ',', '\t', ';', '|'};

// The list shows the bar's sign beside its name; the note and other running texts take the bare
// name from delimiterName.
QString delimiterChoiceText(char delimiter) {
  return delimiter == '|' ? QStringLiteral("竖线（|）") : delimiterName(delimiter);
}

// A line as the user reads it: UTF-8, else GB18030 (what Excel saves as
// "ANSI"), else byte by byte.
QString shown(std::string_view bytes) {
  // The order matters: UTF-8 text often decodes as GB18030 too, into wrong characters, so the
  // stricter test comes first.
  if (isUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (const std::optional<std::string> utf8 = utf8FromGb18030(bytes)) return QString::fromStdString(*utf8);
  // Latin-1 gives one character for each byte and cannot fail, so a line of arbitrary bytes still
  // shows something.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

NumberFormatDialog::NumberFormatDialog(const NumberForm& form, const QString& numbersPath, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("NumberFormatDialog"));
  setWindowTitle(QStringLiteral("号码格式"));
  // A dialog is a window of its own: it takes no font from its parent.
  if (parent != nullptr) setFont(parent->window()->font());
  setSizeGripEnabled(true);

  national_ = new QCheckBox(QStringLiteral("按国内号码比较（去掉 +86、0086、86 及空格、横线、括号）"), this);
  national_->setObjectName(QStringLiteral("NationalBox"));
  national_->setAccessibleName(QStringLiteral("按国内号码比较"));

  column_ = new QCheckBox(QStringLiteral("号码在第"), this);
  column_->setObjectName(QStringLiteral("ColumnBox"));
  column_->setAccessibleName(QStringLiteral("号码在第 N 列"));
  columnNumber_ = new QSpinBox(this);
  columnNumber_->setObjectName(QStringLiteral("ColumnNumber"));
  columnNumber_->setAccessibleName(QStringLiteral("号码所在的列"));
  // The same range that loadNumberForm accepts, so a column chosen here survives being saved and
  // loaded.
  columnNumber_->setRange(1, kMaxNumberColumn);
  columnAfter_ = new QLabel(QStringLiteral("列，"), this);
  delimiter_ = new QComboBox(this);
  delimiter_->setObjectName(QStringLiteral("DelimiterChoice"));
  delimiter_->setAccessibleName(QStringLiteral("分隔符"));
  // An entry's index in the combo box is its index in kDelimiters; the constructor and form() both
  // convert by that, so the entries must follow the array's order.
  for (const char c : kDelimiters) delimiter_->addItem(delimiterChoiceText(c));

  normalize_ = new QCheckBox(QStringLiteral("只输出号码（国内 11 位）"), this);
  normalize_->setObjectName(QStringLiteral("NormalizeBox"));
  normalize_->setAccessibleName(QStringLiteral("只输出号码"));

  auto* previewTitle = new QLabel(QStringLiteral("预览："), this);
  previewNote_ = new QLabel(this);
  previewNote_->setObjectName(QStringLiteral("PreviewNote"));
  previewNote_->setWordWrap(true);
  previewNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  preview_ = new QTableWidget(0, kPreviewColumns, this);
  preview_->setObjectName(QStringLiteral("FormPreview"));
  preview_->setAccessibleName(QStringLiteral("号码文件前几行的预览"));
  preview_->setHorizontalHeaderLabels(
      {QStringLiteral("行"), QStringLiteral("原文"), QStringLiteral("比较的号码"), QStringLiteral("手机号码")});
  preview_->verticalHeader()->hide();
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
  preview_->setWordWrap(false);
  QHeaderView* header = preview_->horizontalHeader();
  header->setSectionResizeMode(kLineColumn, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kTextColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(kNumberColumn, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(kMobileColumn, QHeaderView::ResizeToContents);
  preview_->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OkButton"));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  // Accepting only closes the dialog with its result; the widgets keep the choice, so form() can
  // be read afterwards.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* columnRow = new QHBoxLayout;
  columnRow->addWidget(column_);
  columnRow->addWidget(columnNumber_);
  columnRow->addWidget(columnAfter_);
  columnRow->addWidget(delimiter_);
  columnRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(national_);
  layout->addLayout(columnRow);
  layout->addWidget(normalize_);
  layout->addSpacing(fontMetrics().lineSpacing() / 2);
  layout->addWidget(previewTitle);
  layout->addWidget(previewNote_);
  layout->addWidget(preview_, 1);
  layout->addWidget(buttons);
  setTabOrder(national_, column_);
  setTabOrder(column_, columnNumber_);
  setTabOrder(columnNumber_, delimiter_);
  setTabOrder(delimiter_, normalize_);
  setTabOrder(normalize_, preview_);

  // The widgets are set before any signal is connected. Otherwise showPreview would run before
  // readStart had filled start_ or unreadable_.
  national_->setChecked(form.national);
  column_->setChecked(form.column != 0);
  // Column 0 means no column, which the spin box cannot show; it stands at 1 then, and form()
  // ignores it while column_ is unticked.
  columnNumber_->setValue(form.column != 0 ? static_cast<int>(form.column) : 1);
  const auto found = std::find(kDelimiters.begin(), kDelimiters.end(), form.delimiter);
  // A delimiter that is not in the list falls back to entry 0, found from the text.
  delimiter_->setCurrentIndex(found != kDelimiters.end() ? static_cast<int>(found - kDelimiters.begin()) : 0);
  normalize_->setChecked(form.normalize);

  for (QCheckBox* box : {national_, column_, normalize_}) connect(box, &QCheckBox::toggled, this, [this] {
      showChoice();
      showPreview();
    });
  connect(columnNumber_, &QSpinBox::valueChanged, this, &NumberFormatDialog::showPreview);
  connect(delimiter_, &QComboBox::currentIndexChanged, this, &NumberFormatDialog::showPreview);

  // The preview needs start_ or unreadable_, and showChoice must settle normalize_ before the
  // first form() is taken.
  readStart(numbersPath);
  showChoice();
  showPreview();

  // About 560 by 420 on the window's font: beside the 654 by 430 window on a
  // small screen, and never beyond the screen.
  const QFontMetrics metrics = fontMetrics();
  // The larger of what the layout asks for and 46 characters by 26 lines. With a character 12
  // pixels wide and lines of 16 pixels the latter is 552 by 416.
  QSize size(std::max(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("国")) * 46),
             std::max(sizeHint().height(), metrics.lineSpacing() * 26));
  // Without a parent the primary screen sets the limit; where there is no screen at all the size
  // stays unbounded.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size());
  }
  resize(size);
}

// Column number and delimiter are taken only while column_ is ticked, so values left in the
// disabled fields do not leak into the form.
NumberForm NumberFormatDialog::form() const {
  NumberForm form;
  form.national = national_->isChecked();
  if (column_->isChecked()) {
    form.column = static_cast<std::size_t>(columnNumber_->value());
    // currentIndex() is -1 when no entry is current; that is read as entry 0 and keeps the index
    // inside the array.
    form.delimiter = kDelimiters[static_cast<std::size_t>(std::max(0, delimiter_->currentIndex()))];
  }
  form.normalize = normalize_->isEnabled() && normalize_->isChecked();
  return form;
}

// Each failing path leaves startRead_ false and a sentence in unreadable_, the pair showPreview
// relies on.
void NumberFormatDialog::readStart(const QString& path) {
  if (path.isEmpty()) {
    unreadable_ = QStringLiteral("还没有选择号码文件。");
    return;
  }
  if (!QFileInfo::exists(path)) {
    unreadable_ = QStringLiteral("找不到号码文件。");
    return;
  }
  try {
    NumbersStream numbers;
    numbers.open(path.toStdString());  // UTF-8, as the engine takes paths
    start_ = readTextStart(numbers);
    // True when the text's first byte plus the length read reach the file's size: a text beginning
    // at byte 3 with 97 bytes read fills a file of 100 bytes.
    wholeFile_ = numbers.textBegin() + start_.size() >= numbers.file().size();
    // Set last, so an exception in any step above leaves it false.
    startRead_ = true;
  } catch (const std::exception& error) {
    const QString cause = errorCause(error);
    unreadable_ = QStringLiteral("无法读取号码文件。") + cause;
  }
}

// Disabled fields keep their values, so ticking column_ again brings back the former column and
// delimiter.
void NumberFormatDialog::showChoice() {
  const bool column = column_->isChecked();
  columnNumber_->setEnabled(column);
  columnAfter_->setEnabled(column);
  delimiter_->setEnabled(column);
  // Writing the compared number means something only when it is not the line.
  const bool readsNumber = column || national_->isChecked();
  // Unticking emits toggled, which runs this function and showPreview once more from within. The
  // box is already unticked there, so it goes no deeper.
  if (!readsNumber) normalize_->setChecked(false);
  normalize_->setEnabled(readsNumber);
}

// Emptying the table first means that both early returns leave a note with no stale rows below it.
void NumberFormatDialog::showPreview() {
  preview_->setRowCount(0);
  if (!startRead_) {
    previewNote_->setText(unreadable_);
    return;
  }
  // The views do not own their bytes; start_ must stay unchanged while they are in use.
  const std::vector<std::string_view> lines = firstLines(start_, kPreviewLines, wholeFile_);
  if (lines.empty()) {
    previewNote_->setText(QStringLiteral("号码文件是空的。"));
    return;
  }
  const NumberForm chosen = form();
  FormStart start;
  start.form = chosen;
  if (!chosen.plain()) start = startForm(chosen, start_);
  QString note = QStringLiteral("号码文件的前 %1 行").arg(lines.size());
  // chosen still holds '\0' when the delimiter is to be found, while start.form holds the one
  // startForm settled on. Comparing the two tells "found" from "not found".
  if (chosen.column != 0 && chosen.delimiter == '\0') {
    note += start.form.delimiter == '\0' ? QStringLiteral("，没有识别出分隔符：每行是一列")
                                         : QStringLiteral("，识别出的分隔符：") + delimiterName(start.form.delimiter);
  }
  previewNote_->setText(note + QStringLiteral("。"));

  preview_->setRowCount(static_cast<int>(lines.size()));
  std::string scratch;
  // Both buffers are used again for the next line, so each result is turned into the cells' own
  // text before the next call.
  char national[kNationalDigits];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i);
    const auto cell = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      if (column == kLineColumn || column == kMobileColumn) item->setTextAlignment(Qt::AlignCenter);
      // The table takes ownership of the item and deletes it when the rows are cleared.
      preview_->setItem(row, column, item);
    };
    cell(kLineColumn, QString::number(i + 1));
    cell(kTextColumn, shown(lines[i]));
    // Only the first line can be a header. It keeps its line number 1 but no number is read from
    // it.
    if (i == 0 && start.header) {
      cell(kNumberColumn, QString());
      cell(kMobileColumn, QStringLiteral("表头"));
      continue;
    }
    // Reads with start.form rather than chosen, so a delimiter found from the text is the one
    // applied.
    const FormNumber read = readFormNumber(lines[i], start.form, national, scratch);
    cell(kNumberColumn, shown(read.number));
    cell(kMobileColumn, isMobileNumber(read.number) ? QStringLiteral("是") : QStringLiteral("否"));
  }
}

}  // namespace tarvex::ui
