/*
 * Counts a numbers file on a worker thread and shows the result as a sorted tree with stacked
 * bars. The constructor builds the widgets and starts the thread last; a timer then polls the
 * shared progress counters. The thread's finished signal leads to countFinished, which drops the
 * thread and fills either the tree or the error box. Rows carry their sort keys and bar data in
 * item roles, which CountRow and BarDelegate read back. stopRequested_ is the one flag that
 * stopping, closing, splitting and destruction use to end the count early.
 */
#include "ui/NumberDistributionDialog.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "run/HandOverThread.h"
#include "ui/ErrorBox.h"
#include "ui/FileDialogCompletion.h"
#include "ui/NumberFormatTexts.h"

namespace tarvex::ui {

namespace {

// This column also carries the sort keys: the pin, the atlas rank and the total.
constexpr int kNameColumn = 0;
// The total and its bar first, so that a narrow dialog shows them whole;
// the carriers' columns after them.
constexpr int kTotalColumn = 1;
// This column has no text; its roles hold the parts and the scale that BarDelegate paints from.
constexpr int kBarColumn = 2;
constexpr int kFirstCarrierColumn = 3;
// The carriers' columns in their order, 未知运营商 last.
constexpr std::array<Carrier, kCarrierKinds> kCarrierColumns = {Carrier::Mobile, Carrier::Unicom, Carrier::Telecom,
                                                                 Carrier::Broadnet, Carrier::Unknown};
constexpr int kColumns = kFirstCarrierColumn + kCarrierKinds;

bool isCountColumn(int column) { return column == kTotalColumn || column >= kFirstCarrierColumn; }

// Per row: its parts in the bar's order (the carriers' columns, then the
// lines that are no mobile number), its place among the last rows (0 for a
// place), its rank in the atlas, and the largest total at its level.
constexpr int kPartsRole = Qt::UserRole;
// 0 for places, 1 for 未知归属地, 2 for 非手机号码的行 and 3 for 合计.
constexpr int kPinRole = Qt::UserRole + 1;
// A province's index in the atlas or a city's index within its province, used to break ties.
constexpr int kAtlasOrderRole = Qt::UserRole + 2;
constexpr int kScaleRole = Qt::UserRole + 3;
// The total as a number, so that sorting does not have to parse the displayed text.
constexpr int kTotalRole = Qt::UserRole + 4;

// Indexed by a part's position in kPartsRole, so the order must follow kCarrierColumns, with the
// lines that are no mobile number last.
const std::array<QColor, kCarrierKinds + 1> kPartColours = {
    QColor(0x1f, 0x77, 0xb4),  // 中国移动
    QColor(0xd6, 0x27, 0x28),  // 中国联通
    QColor(0x2c, 0xa0, 0x2c),  // 中国电信
    QColor(0x94, 0x67, 0xbd),  // 中国广电
    QColor(0x8c, 0x8c, 0x8c),  // 未知运营商
    QColor(0xc8, 0xb4, 0x64),  // 非手机号码的行
};

// Passes the length along, because a string_view need not end in a zero byte.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString carrierTitle(Carrier carrier) {
  return carrier == Carrier::Unknown ? QStringLiteral("未知运营商") : fromUtf8(carrierName(carrier));
}

// Counts 1024 * 1024 bytes to a megabyte, with one decimal: 1572864 bytes give "1.5 MB".
QString megabytes(std::uint64_t bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// sortRows sets this property on the tree. While it is unset the value is false, which means
// sorting by total.
bool sortsByName(const QTreeWidget* tree) { return tree->property("byName").toBool(); }

// Before another row: the last rows in their own order after every place;
// places by total, largest first (ties in the atlas's order), or by name.
class CountRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // With totals of 500, 700 and 500, the 700 comes first and the two 500s follow in atlas order. A
  // 未知归属地 row of 9000 still comes after them, because its pin of 1 is compared before any total.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int pin = data(kNameColumn, kPinRole).toInt();
    const int otherPin = other.data(kNameColumn, kPinRole).toInt();
    if (pin != otherPin) return pin < otherPin;
    if (treeWidget() != nullptr && sortsByName(treeWidget())) {
      // Built once and kept, since a sort makes many comparisons. Names the collator holds equal
      // fall through to the atlas rank below.
      static const QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
      const int order = collator.compare(text(kNameColumn), other.text(kNameColumn));
      if (order != 0) return order < 0;
    } else {
      const qint64 total = data(kNameColumn, kTotalRole).toLongLong();
      const qint64 otherTotal = other.data(kNameColumn, kTotalRole).toLongLong();
      if (total != otherTotal) return total > otherTotal;
    }
    return data(kNameColumn, kAtlasOrderRole).toInt() < other.data(kNameColumn, kAtlasOrderRole).toInt();
  }
};

// The bar of a row: its parts side by side, its total's share of the
// largest total at its level.
class BarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Lets the style draw the cell first, without text, so that selection and alternating row
  // colours stay visible behind the bar.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
    const qint64 scale = index.data(kScaleRole).toLongLong();
    const QVariantList parts = index.data(kPartsRole).toList();
    // Leaves the cell bare when there is nothing to draw, and keeps the divisions below from
    // dividing by zero. The 合计 row ends here too, because it is given no scale.
    if (scale <= 0 || parts.isEmpty()) return;
    const QRect room = option.rect.adjusted(2, 3, -2, -3);
    double x = room.left();
    qint64 before = 0;
    painter->save();
    for (int i = 0; i < parts.size(); ++i) {
      const qint64 n = parts[i].toLongLong();
      // The index i still advances past an empty part, so the later parts keep their own colours.
      if (n == 0) continue;
      // Each part from the running sum, so the bar's end is exact whatever
      // the rounding of its parts.
      const double from = room.left() + room.width() * static_cast<double>(before) / static_cast<double>(scale);
      // With a room 100 pixels wide, a scale of 200 and parts 50, 0 and 100, the fills run from 0
      // to 25 and from 25 to 75; the last quarter stays empty.
      before += n;
      const double to = room.left() + room.width() * static_cast<double>(before) / static_cast<double>(scale);
      // A tiny part is still painted one pixel wide. The next part starts at its exact place and
      // may cover some of that pixel.
      painter->fillRect(QRectF(from, room.top(), std::max(to - from, 1.0), room.height()),
                        kPartColours[static_cast<std::size_t>(std::min(i, kCarrierKinds))]);
      x = to;
    }
    (void)x;
    painter->restore();
  }
};

// The new row has no parent yet: the caller must add it to a tree or to another row, or delete it.
QTreeWidgetItem* countRow(const QString& name, int pin, int atlasOrder) {
  auto* item = new CountRow(QStringList{name});
  item->setData(kNameColumn, kPinRole, pin);
  item->setData(kNameColumn, kAtlasOrderRole, atlasOrder);
  for (int c = 0; c < kColumns; ++c) {
    if (isCountColumn(c)) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  return item;
}

// Fills a row: each carrier's numbers, the total, and the bar's parts.
void fillRow(QTreeWidgetItem* item, const std::array<std::int64_t, kCarrierKinds>& byCarrier, std::int64_t other) {
  // The parts are added in the order of kPartColours. `other` has no column of its own: it shows
  // only in the total and as the last part of the bar.
  QVariantList parts;
  std::int64_t total = other;
  for (std::size_t i = 0; i < kCarrierColumns.size(); ++i) {
    // The input is indexed by Carrier value, while columns and parts follow kCarrierColumns, so
    // each value is looked up through that table.
    const std::int64_t n = byCarrier[static_cast<std::size_t>(kCarrierColumns[i])];
    item->setText(kFirstCarrierColumn + static_cast<int>(i), QString::number(n));
    parts << QVariant::fromValue<qint64>(n);
    total += n;
  }
  parts << QVariant::fromValue<qint64>(other);
  item->setText(kTotalColumn, QString::number(total));
  item->setData(kNameColumn, kTotalRole, QVariant::fromValue<qint64>(total));
  item->setData(kBarColumn, kPartsRole, parts);
}

qint64 totalOf(const QTreeWidgetItem* item) { return item->data(kNameColumn, kTotalRole).toLongLong(); }

// The bars of rows at one level share the scale of the largest of them.
void scaleBars(const QList<QTreeWidgetItem*>& rows) {
  // Stays 0 when the list is empty or all its rows are empty, which gives 0% and no bar.
  qint64 largest = 0;
  for (const QTreeWidgetItem* row : rows) largest = std::max(largest, totalOf(row));
  for (QTreeWidgetItem* row : rows) {
    row->setData(kBarColumn, kScaleRole, QVariant::fromValue<qint64>(largest));
    // Rounded to the nearest whole percent: 200 of 300 is 66.67, plus 0.5 is 67.17, cut to 67.
    const int percent = largest > 0 ? static_cast<int>(100.0 * static_cast<double>(totalOf(row)) /
                                                       static_cast<double>(largest) + 0.5)
                                    : 0;
    // What a screen reader says for the bar.
    row->setData(kBarColumn, Qt::AccessibleTextRole, QStringLiteral("%1%").arg(percent));
  }
}

}  // namespace

NumberDistributionDialog::NumberDistributionDialog(const QString& numbersPath,
                                                   std::shared_ptr<const SegmentAtlas> atlas, bool canSplit,
                                                   QWidget* parent, const RunSplit& split,
                                                   const NumberForm& form)
    : QDialog(parent), path_(numbersPath), atlas_(std::move(atlas)), canSplit_(canSplit) {
  setObjectName(QStringLiteral("NumberDistributionDialog"));
  setWindowTitle(QStringLiteral("号码分布"));
  // A dialog is a window of its own: it takes no font from its parent.
  if (parent != nullptr) setFont(parent->window()->font());
  setSizeGripEnabled(true);

  fileLabel_ = new QLabel(this);
  fileLabel_->setObjectName(QStringLiteral("FileLabel"));
  // Only the label gets native separators; path_ keeps the form it was given for the count.
  QString fileText = QStringLiteral("号码文件：") + QDir::toNativeSeparators(path_);
  if (!form.plain()) fileText += QStringLiteral("\n号码格式：") + numberFormDescription(form);
  fileLabel_->setText(fileText);
  fileLabel_->setWordWrap(true);
  fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("DistributionTree"));
  tree_->setAccessibleName(QStringLiteral("号码分布"));
  tree_->setColumnCount(kColumns);
  QStringList titles{QStringLiteral("归属地"), QStringLiteral("合计"), QStringLiteral("分布")};
  for (const Carrier carrier : kCarrierColumns) titles << carrierTitle(carrier);
  tree_->setHeaderLabels(titles);
  for (int c = 0; c < kColumns; ++c) {
    if (isCountColumn(c)) tree_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  QHeaderView* header = tree_->header();
  // Without this the last carrier's column would take up all the spare width.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The bar cells hold no text to measure, so this column is given a fixed starting width below
  // and the user can drag it.
  header->setSectionResizeMode(kBarColumn, QHeaderView::Interactive);
  // The tree's own sorting is not switched on: a click reaches only the sectionClicked handler
  // below, which goes through sortBy_.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(kTotalColumn, Qt::DescendingOrder);
  const QFontMetrics metrics(font());
  header->setMinimumSectionSize(metrics.horizontalAdvance(QStringLiteral("国")) * 3);
  // The view does not take ownership of a delegate, so the tree is made its parent to have it
  // deleted.
  tree_->setItemDelegateForColumn(kBarColumn, new BarDelegate(tree_));
  header->resizeSection(kBarColumn, metrics.horizontalAdvance(QStringLiteral("国")) * 10);
  // Lets the view measure one row and use that height for the rest, which is valid because each
  // row is a single line.
  tree_->setUniformRowHeights(true);
  tree_->setAlternatingRowColors(true);
  tree_->setMinimumHeight(metrics.lineSpacing() * 10);

  auto* sortLabel = new QLabel(QStringLiteral("排序："), this);
  sortBy_ = new QComboBox(this);
  sortBy_->setObjectName(QStringLiteral("SortBy"));
  sortBy_->setAccessibleName(QStringLiteral("排序"));
  sortBy_->addItems({QStringLiteral("按数量"), QStringLiteral("按名称")});
  sortLabel->setBuddy(sortBy_);

  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("CountProgress"));
  bar_->setAccessibleName(QStringLiteral("统计进度"));
  bar_->setTextVisible(false);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("CountStatus"));
  status_->setWordWrap(true);

  // An error in the window's style: its text, and its cause in smaller type.
  errorBox_ = new QWidget(this);
  errorBox_->setObjectName(QStringLiteral("CountError"));
  auto* errorIcon = new QLabel(errorBox_);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  errorIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
  errorText_ = new QLabel(errorBox_);
  errorText_->setObjectName(QStringLiteral("ErrorText"));
  errorText_->setWordWrap(true);
  errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorCause_ = new QLabel(errorBox_);
  errorCause_->setObjectName(QStringLiteral("ErrorCause"));
  errorCause_->setWordWrap(true);
  QFont small = font();
  // A font is sized in pixels or in points, and the unit not in use reads as -1. A 12-pixel font
  // becomes 11, with 9 as the lower limit; a 10-point font becomes 9.
  if (small.pixelSize() > 0) small.setPixelSize(std::max(small.pixelSize() - 1, 9));
  else small.setPointSizeF(small.pointSizeF() * 0.9);
  errorCause_->setFont(small);
  auto* errorTexts = new QVBoxLayout;
  errorTexts->addWidget(errorText_);
  errorTexts->addWidget(errorCause_);
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(0, 0, 0, 0);
  errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
  errorRow->addLayout(errorTexts, 1);
  // Shown again by showFailure alone.
  errorBox_->hide();

  auto* splitLabel = new QLabel(QStringLiteral("分别保存为文件，按："), this);
  province_ = new QCheckBox(QStringLiteral("省"), this);
  province_->setObjectName(QStringLiteral("SplitProvince"));
  city_ = new QCheckBox(QStringLiteral("市"), this);
  city_->setObjectName(QStringLiteral("SplitCity"));
  carrier_ = new QCheckBox(QStringLiteral("运营商"), this);
  carrier_->setObjectName(QStringLiteral("SplitCarrier"));
  // Set before the signals are connected; the showSplitFields call further down brings the buttons
  // in line with it.
  province_->setChecked(true);
  onlySegments_ = new QCheckBox(QStringLiteral("只保存号码段表中的号码"), this);
  onlySegments_->setObjectName(QStringLiteral("OnlySegments"));
  // A default name from each box's own text; the three split boxes get fuller names just below.
  for (QCheckBox* box : {province_, city_, carrier_, onlySegments_}) box->setAccessibleName(box->text());
  province_->setAccessibleName(QStringLiteral("按省分别保存"));
  city_->setAccessibleName(QStringLiteral("按市分别保存"));
  carrier_->setAccessibleName(QStringLiteral("按运营商分别保存"));

  stop_ = new QPushButton(QStringLiteral("停止"), this);
  stop_->setObjectName(QStringLiteral("StopButton"));
  split_ = new QPushButton(QStringLiteral("分别保存…"), this);
  split_->setObjectName(QStringLiteral("SplitButton"));
  close_ = new QPushButton(QStringLiteral("关闭"), this);
  close_->setObjectName(QStringLiteral("CloseButton"));
  stop_->setAccessibleName(QStringLiteral("停止统计"));
  split_->setAccessibleName(QStringLiteral("分别保存"));
  close_->setAccessibleName(QStringLiteral("关闭"));
  // Enter never opens the folder dialog or stops the count by itself.
  for (QPushButton* button : {stop_, split_}) button->setAutoDefault(false);
  close_->setDefault(true);

  auto* topRow = new QHBoxLayout;
  topRow->addWidget(fileLabel_, 1);
  topRow->addWidget(sortLabel);
  topRow->addWidget(sortBy_);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(status_, 1);
  progressRow->addWidget(bar_);
  auto* splitRow = new QHBoxLayout;
  splitRow->addWidget(splitLabel);
  splitRow->addWidget(province_);
  splitRow->addWidget(city_);
  splitRow->addWidget(carrier_);
  splitRow->addSpacing(metrics.horizontalAdvance(QStringLiteral("国")));
  splitRow->addWidget(onlySegments_);
  splitRow->addStretch();
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(stop_);
  buttonRow->addStretch();
  buttonRow->addWidget(split_);
  buttonRow->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(topRow);
  layout->addWidget(tree_, 1);
  layout->addLayout(progressRow);
  layout->addWidget(errorBox_);
  layout->addLayout(splitRow);
  layout->addLayout(buttonRow);

  // setTabOrder links only two widgets at a time, so each widget is linked to the one before it to
  // form a single chain.
  QWidget* previous = sortBy_;
  for (QWidget* next : std::initializer_list<QWidget*>{tree_, province_, city_, carrier_, onlySegments_, stop_,
                                                       split_, close_}) {
    setTabOrder(previous, next);
    previous = next;
  }
  tree_->setFocus();

  connect(stop_, &QPushButton::clicked, this, &NumberDistributionDialog::stop);
  connect(close_, &QPushButton::clicked, this, &NumberDistributionDialog::reject);
  connect(split_, &QPushButton::clicked, this, [this] { guarded(this, [this] { askFolder(); }); });
  connect(city_, &QCheckBox::toggled, this, &NumberDistributionDialog::showSplitFields);
  for (QCheckBox* box : {province_, carrier_}) connect(box, &QCheckBox::toggled, this, &NumberDistributionDialog::showSplitFields);
  connect(sortBy_, &QComboBox::currentIndexChanged, this, &NumberDistributionDialog::sortRows);
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    // The bar shows the same total as its neighbour column and has no order of its own, so a click
    // there changes nothing.
    if (column == kBarColumn) return;
    // Going through the combo box keeps a single record of the order. A carrier's column sorts by
    // the row's total, not by that carrier's numbers.
    sortBy_->setCurrentIndex(column == kNameColumn ? 1 : 0);
  });

  // About 560 by 460 on the window's font: beside the window on a small screen.
  resize(std::max(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("国")) * 48),
         std::max(sizeHint().height(), metrics.lineSpacing() * 30));

  // The worker only updates counters; this timer, in the window's thread, is what turns them into
  // text and bar movement.
  tick_ = new QTimer(this);
  tick_->setInterval(200);
  connect(tick_, &QTimer::timeout, this, &NumberDistributionDialog::showProgress);
  // thread_ is still null for these two calls, so 停止 comes out disabled and no status text is set
  // yet.
  showSplitFields();
  showProgress();

  const std::string path = path_.toStdString();  // UTF-8, as the engine takes paths
  // The worker writes counts_ and progress_ and reads stopRequested_, all members of this dialog,
  // so the dialog must not go before the thread has ended. The path and the atlas pointer are
  // captured as copies.
  thread_ = std::make_unique<HandOverThread>(
      [this, path, atlas = atlas_, split, form] {
        counts_ = countDistribution(path, *atlas, CancelToken(stopRequested_), &progress_, split,
                                    FileEnv::standard(), form);
      },
      nullptr);
  // Connected before start, so that even a very short count cannot finish unnoticed. The dialog
  // belongs to the window's thread, so the slot runs there, not on the worker.
  connect(thread_.get(), &QThread::finished, this, &NumberDistributionDialog::countFinished);
  thread_->start();
  // showSplitFields ran while there was no thread and left this button disabled.
  stop_->setEnabled(true);
  tick_->start();
}

NumberDistributionDialog::~NumberDistributionDialog() {
  // The count gives up at its next block of lines; the thread's end is
  // waited for before anything it writes goes.
  stopRequested_.store(true, std::memory_order_relaxed);
  thread_.reset();
}

// Returns at once without waiting; the partial counts appear when countFinished runs. After the
// count has ended this does nothing, so the final status text is not overwritten.
void NumberDistributionDialog::stop() {
  if (thread_ == nullptr) return;
  stopRequested_.store(true, std::memory_order_relaxed);
  stop_->setEnabled(false);
  status_->setText(QStringLiteral("正在停止……"));
}

void NumberDistributionDialog::reject() {
  // Closing stops the count; its end is waited for as the dialog goes.
  stopRequested_.store(true, std::memory_order_relaxed);
  QDialog::reject();
}

void NumberDistributionDialog::showProgress() {
  const std::uint64_t size = progress_.fileBytes.load(std::memory_order_relaxed);
  // The two counters are read separately while the worker moves on, so the bytes done are capped
  // at the size.
  const std::uint64_t done = std::min(progress_.bytesDone.load(std::memory_order_relaxed), size);
  // A progress bar takes int values, so large sizes are halved until they fit. For 5 GiB,
  // 5368709120 bytes, one shift gives 2684354560, still above 2147483647; a second gives
  // 1342177280, so the shift is 2. The bytes done are shifted by the same amount.
  barShift_ = 0;
  while ((size >> barShift_) > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) ++barShift_;
  // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator.
  bar_->setRange(0, std::max(1, static_cast<int>(size >> barShift_)));
  bar_->setValue(static_cast<int>(done >> barShift_));
  // Once a stop is requested or the thread is gone, the bar is still updated but the status text
  // belongs to stop, showCounts or showFailure.
  if (thread_ == nullptr || stopRequested_.load(std::memory_order_relaxed)) return;
  status_->setText(QStringLiteral("正在统计：已读取 %1（共 %2），已统计 %3 行……")
                       .arg(megabytes(done), megabytes(size))
                       .arg(progress_.lines.load(std::memory_order_relaxed)));
}

void NumberDistributionDialog::countFinished() {
  // Fetched before the reset, which destroys the thread object that holds it.
  const std::exception_ptr failure = thread_->failure();
  // Done before the calls below, because showProgress and showSplitFields read a null thread_ as
  // the end of the count.
  thread_.reset();
  tick_->stop();
  showProgress();
  stop_->setEnabled(false);
  if (failure) {
    // Makes counts() return null after a failure.
    counts_.reset();
    showFailure(failure);
  } else {
    showCounts();
  }
  showSplitFields();
  // Emitted last, so a listener finds counting() false and the tree or the error already in place.
  emit countEnded();
}

void NumberDistributionDialog::showFailure(const std::exception_ptr& error) {
  try {
    // Rethrown to be caught by reference, so errorLines receives the exception with its real type.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    const ErrorLines lines = errorLines(e);
    errorText_->setText(lines.text);
    errorCause_->setText(lines.cause);
    // An empty cause would otherwise leave a blank line in the box.
    errorCause_->setVisible(!lines.cause.isEmpty());
  }
  status_->setText(QStringLiteral("统计未完成。"));
  errorBox_->show();
}

// Needs counts_ to be set, which countFinished ensures by calling it only when there was no
// failure. Totals are built from the bottom up: cities add into their province, provinces into
// `all`, and the numbers without a place join at the end.
void NumberDistributionDialog::showCounts() {
  const NumberDistribution& counts = *counts_;
  const SegmentAtlas& atlas = *atlas_;
  tree_->clear();
  using ByCarrier = std::array<std::int64_t, kCarrierKinds>;
  // Takes an index into the atlas's cities, or -1 for mobile numbers that have no place. The
  // result is indexed by Carrier value, as fillRow expects.
  const auto carriersOf = [&](int city) {
    ByCarrier byCarrier{};
    for (int c = 0; c < kCarrierKinds; ++c) byCarrier[static_cast<std::size_t>(c)] = counts.at(city, static_cast<Carrier>(c));
    return byCarrier;
  };
  const auto sum = [](const ByCarrier& a) {
    std::int64_t total = 0;
    for (const std::int64_t n : a) total += n;
    return total;
  };

  ByCarrier all{};
  QList<QTreeWidgetItem*> provinces;
  for (std::size_t p = 0; p < atlas.provinces().size(); ++p) {
    const AtlasProvince& province = atlas.provinces()[p];
    ByCarrier inProvince{};
    QList<QTreeWidgetItem*> cities;
    for (std::size_t rank = 0; rank < province.cities.size(); ++rank) {
      const int city = province.cities[rank];
      const ByCarrier inCity = carriersOf(city);
      // Places without any number get no row. The rank still counts them, so the atlas order of
      // the others is unaffected.
      if (sum(inCity) == 0) continue;
      for (std::size_t c = 0; c < inCity.size(); ++c) inProvince[c] += inCity[c];
      QTreeWidgetItem* row = countRow(fromUtf8(atlas.cities()[static_cast<std::size_t>(city)].name), 0,
                                      static_cast<int>(rank));
      fillRow(row, inCity, 0);
      cities << row;
    }
    if (sum(inProvince) == 0) continue;
    for (std::size_t c = 0; c < inProvince.size(); ++c) all[c] += inProvince[c];
    QTreeWidgetItem* row = countRow(fromUtf8(province.name), 0, static_cast<int>(p));
    fillRow(row, inProvince, 0);
    // A municipality is its own one city: nothing to unfold.
    const bool municipality =
        cities.size() == 1 && province.cities.size() == 1 && cities.front()->text(kNameColumn) == row->text(kNameColumn);
    // All three conditions matter: a province with several cities, of which just one has numbers,
    // keeps that city as a child row, and so does a single city whose name differs from the
    // province's.
    if (municipality) {
      // The row has not been given to any parent, so nothing else would delete it.
      delete cities.front();
    } else {
      // Cities are scaled among their siblings only, so the largest city of a small province still
      // fills its bar.
      scaleBars(cities);
      // Passes ownership of the city rows to the province row.
      row->addChildren(cities);
    }
    provinces << row;
  }
  const ByCarrier unplaced = carriersOf(-1);
  for (std::size_t c = 0; c < unplaced.size(); ++c) all[c] += unplaced[c];
  QTreeWidgetItem* unknown = countRow(QStringLiteral("未知归属地"), 1, 0);
  fillRow(unknown, unplaced, 0);
  QTreeWidgetItem* notMobile = countRow(QStringLiteral("非手机号码的行"), 2, 0);
  fillRow(notMobile, ByCarrier{}, counts.notMobile);
  // fillRow wrote zeros here, but the split by carrier does not apply to these lines, so the cells
  // are blanked.
  for (int c = kFirstCarrierColumn; c < kColumns; ++c) notMobile->setText(c, QString());
  QTreeWidgetItem* total = countRow(QStringLiteral("合计"), 3, 0);
  // The only row that combines places, numbers without a place and lines that are no mobile
  // number.
  fillRow(total, all, counts.notMobile);
  QFont bold = total->font(kNameColumn);
  bold.setBold(true);
  for (int c = 0; c < kColumns; ++c) total->setFont(c, bold);

  // Both extra rows share the provinces' scale, so their bars can be compared. 合计 is left out: as
  // the sum of the others it would shrink every bar.
  QList<QTreeWidgetItem*> level = provinces;
  level << unknown << notMobile;
  scaleBars(level);
  tree_->addTopLevelItems(level);
  tree_->addTopLevelItem(total);
  // Must follow the insertion: CountRow asks its tree for the chosen order, and a row outside a
  // tree compares by total.
  sortRows();

  status_->setText(counts.stopped ? QStringLiteral("已停止：以下只是前 %1 行的统计（部分结果）。").arg(counts.lines)
                                  : QStringLiteral("共 %1 行。").arg(counts.lines));
}

void NumberDistributionDialog::sortRows() {
  const bool byName = sortBy_->currentIndex() == 1;
  // Set before sorting, because CountRow reads it in each comparison.
  tree_->setProperty("byName", byName);
  tree_->header()->setSortIndicator(byName ? kNameColumn : kTotalColumn,
                                    byName ? Qt::AscendingOrder : Qt::DescendingOrder);
  // Ascending by the rows' own order, whatever the indicator shows.
  tree_->sortItems(kNameColumn, Qt::AscendingOrder);
  // sortItems moves the indicator to the name column, ascending, so the one that matches the
  // chosen order is set again.
  tree_->header()->setSortIndicator(byName ? kNameColumn : kTotalColumn,
                                    byName ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Runs at construction, at each change of a split box and when the count ends. Ticking the
// province box here can call it again through the toggled signal; that inner call finds the box
// already ticked and goes no further.
void NumberDistributionDialog::showSplitFields() {
  // A city always carries its province, as the command line's --split-by.
  if (city_->isChecked()) province_->setChecked(true);
  // Locked while 市 is ticked. Unticking 市 unlocks it and leaves it ticked.
  province_->setEnabled(!city_->isChecked());
  const bool any = province_->isChecked() || city_->isChecked() || carrier_->isChecked();
  // Does not depend on the count: a split can be chosen while counting is still going on.
  split_->setEnabled(canSplit_ && any);
  stop_->setEnabled(thread_ != nullptr && !stopRequested_.load(std::memory_order_relaxed));
}

void NumberDistributionDialog::askFolder() {
  // Created on first use and then kept, so a second opening starts from where the dialog was left.
  if (folderDialog_ == nullptr) {
    folderDialog_ = new QFileDialog(this, QStringLiteral("分别保存到文件夹"));
    folderDialog_->setObjectName(QStringLiteral("SplitFolderDialog"));
    // Qt's own dialog, as the window's: the same everywhere, and tests answer it.
    folderDialog_->setOption(QFileDialog::DontUseNativeDialog);
    folderDialog_->setFileMode(QFileDialog::Directory);
    folderDialog_->setOption(QFileDialog::ShowDirsOnly);
    folderDialog_->setWindowModality(Qt::ApplicationModal);
    closeCompletionWithDialog(folderDialog_);
    const QFileInfo numbers(path_);
    // For a relative path or a folder that is gone, the dialog keeps its own starting folder.
    if (numbers.isAbsolute() && numbers.dir().exists()) folderDialog_->setDirectory(numbers.absolutePath());
  }
  // Cancelling leaves this dialog open and a running count untouched. The count may also end while
  // the folder dialog is open, since exec keeps handling events.
  if (folderDialog_->exec() != QDialog::Accepted || folderDialog_->selectedFiles().isEmpty()) return;
  SplitChoice choice;
  choice.folder = folderDialog_->selectedFiles().constFirst();
  choice.fields.province = province_->isChecked();
  choice.fields.city = city_->isChecked();
  choice.fields.carrier = carrier_->isChecked();
  choice.onlySegments = onlySegments_->isChecked();
  // Stored before accept, so that whoever opened the dialog finds it set once the dialog closes.
  splitChoice_ = choice;
  // accept does not pass through reject, so the stop has to be requested here as well.
  stopRequested_.store(true, std::memory_order_relaxed);
  accept();
}

}  // namespace tarvex::ui
