/*
 * Lets the user tick places and carriers and turns the ticks into segments of the atlas. The
 * tree's items and the carrier boxes hold the choice; choice() collects it, countOf and segmentsOf
 * evaluate it against an atlas. A changed carrier recounts each place and the total, a changed
 * place only the total, and the search hides and opens entries without touching ticks. Item
 * vectors are indexed like the atlas's provinces and cities, so tree and atlas_ must be exchanged
 * together, which showData does when the store announces other data. Import and export finish
 * through callbacks that may come after the dialog is gone.
 */
#include "ui/PlaceChooserDialog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/atlas/PlaceNames.h"
#include "ui/ErrorBox.h"
#include "ui/FileDialogCompletion.h"

namespace tarvex::ui {

namespace {

constexpr int kNameColumn = 0;
constexpr int kCountColumn = 1;
// The boxes in their order on the dialog, each with its object name.
struct CarrierBox {
  Carrier carrier;
  const char* object;
};
constexpr std::array<CarrierBox, 5> kCarrierBoxes = {{{Carrier::Mobile, "CarrierMobile"},
                                                      {Carrier::Unicom, "CarrierUnicom"},
                                                      {Carrier::Telecom, "CarrierTelecom"},
                                                      {Carrier::Broadnet, "CarrierBroadnet"},
                                                      {Carrier::Unknown, "CarrierUnknown"}}};
const QString kUnknownPlace = QStringLiteral("未知归属地");
// A segment with neither place nor carrier is nothing the data knows of
// (not a mobile segment to it): 未知归属地 means a carrier but no place.
constexpr std::uint8_t kUnknownPlaceCarriers = AtlasChoice::kNamedCarriers;
// A city's rank among its province's cities in the atlas, for equal counts.
constexpr int kAtlasOrderRole = Qt::UserRole;
// The count as a number beside its displayed text, so that sorting compares values: as text, "9"
// would rank above "10".
constexpr int kCountRole = Qt::UserRole + 1;

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString carrierBoxText(Carrier carrier) {
  return carrier == Carrier::Unknown ? QStringLiteral("未知运营商") : fromUtf8(carrierName(carrier));
}

// Adds up the counts of the carriers whose bit is set in the mask. With counts 5, 3, 2 for the
// first three kinds and the bits of the first and third set, the result is 7; an empty mask gives
// 0.
std::int32_t countFor(const CarrierCounts& counts, std::uint8_t carriers) {
  std::int32_t total = 0;
  for (int c = 0; c < kCarrierKinds; ++c) {
    if ((carriers & AtlasChoice::bit(static_cast<Carrier>(c))) != 0) total += counts[static_cast<std::size_t>(c)];
  }
  return total;
}

// A municipality (北京市) is its own one city: a single entry, nothing below.
bool isMunicipality(const SegmentAtlas& atlas, const AtlasProvince& province) {
  // The size test comes first and makes front() valid. A province with a single city of another
  // name is not a municipality and keeps that city as a child.
  return province.cities.size() == 1 &&
         atlas.cities()[static_cast<std::size_t>(province.cities.front())].name == province.name;
}

// Listed before another of its province's cities when it counts more, or
// as many and comes first in the atlas.
class PlaceEntry : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // "Less" here means "listed first", so the larger count is the lesser item and an ascending sort
  // puts it on top. Counts 12, 40, 12 with ranks 0, 1, 2 are listed as rank 1, then 0, then 2.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int count = data(kCountColumn, kCountRole).toInt();
    const int otherCount = other.data(kCountColumn, kCountRole).toInt();
    if (count != otherCount) return count > otherCount;
    return data(kNameColumn, kAtlasOrderRole).toInt() < other.data(kNameColumn, kAtlasOrderRole).toInt();
  }
};

// The entry is on screen: neither it nor a place above it hidden, every
// place above it open.
bool shownInTree(const QTreeWidgetItem* item) {
  // A null item counts as not shown, so callers may pass firstMatch_ or the tree's current item
  // unchecked.
  if (item == nullptr || item->isHidden()) return false;
  for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    if (up->isHidden() || !up->isExpanded()) return false;
  }
  return true;
}

// With ItemIsAutoTristate a parent's tick follows its children, and ticking the parent ticks them
// all; an entry without children must hold a tick of its own. The item starts without an owner:
// the caller has to add it to a parent or to the tree.
QTreeWidgetItem* placeItem(const QString& name, bool hasChildren) {
  auto* item = new PlaceEntry(QStringList{name});
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  if (hasChildren) flags |= Qt::ItemIsAutoTristate;
  item->setFlags(flags);
  // A tree item shows a check box only once a check state has been set, so the unticked state is
  // set explicitly.
  item->setCheckState(kNameColumn, Qt::Unchecked);
  item->setTextAlignment(kCountColumn, Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

// The store is held by reference and has to outlive the dialog; the atlas is held by shared
// pointer, so the one on show stays alive even after the store has moved on to another.
PlaceChooserDialog::PlaceChooserDialog(const AtlasChoice& start, SegmentDataStore& store, QWidget* parent)
    : QDialog(parent), data_(store), atlas_(store.atlas()) {
  setObjectName(QStringLiteral("PlaceChooserDialog"));
  setWindowTitle(QStringLiteral("按归属地选择号码段"));
  // A dialog is a window of its own: it takes no font from its parent.
  if (parent != nullptr) setFont(parent->window()->font());

  auto* searchLabel = new QLabel(QStringLiteral("查找："), this);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("PlaceSearch"));
  search_->setAccessibleName(QStringLiteral("查找"));
  search_->setPlaceholderText(QStringLiteral("省或城市，如 江苏、南京、江苏南京"));
  search_->setClearButtonEnabled(true);
  searchLabel->setBuddy(search_);
  noMatch_ = new QLabel(this);
  noMatch_->setObjectName(QStringLiteral("NoMatch"));
  noMatch_->hide();

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("PlaceTree"));
  tree_->setAccessibleName(QStringLiteral("归属地"));
  tree_->setColumnCount(2);
  tree_->setHeaderLabels({QStringLiteral("归属地"), QStringLiteral("号段数")});
  tree_->headerItem()->setTextAlignment(kCountColumn, Qt::AlignRight | Qt::AlignVCenter);
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(kCountColumn, QHeaderView::ResizeToContents);
  tree_->setUniformRowHeights(true);
  const QFontMetrics metrics(font());
  // Room for the longest names (内蒙古自治区 / 锡林郭勒盟) beside a count, and
  // for a province's cities without scrolling at once.
  tree_->setMinimumSize(metrics.horizontalAdvance(QStringLiteral("国")) * 24, metrics.lineSpacing() * 20);

  auto* carrierLabel = new QLabel(QStringLiteral("运营商："), this);
  auto* carrierRow = new QHBoxLayout;
  carrierRow->addWidget(carrierLabel);
  // The array's order is also the order of carrierBoxes_, and through it the order in which Tab
  // visits the boxes.
  for (const CarrierBox& kind : kCarrierBoxes) {
    auto* box = new QCheckBox(carrierBoxText(kind.carrier), this);
    box->setObjectName(QString::fromLatin1(kind.object));
    box->setAccessibleName(box->text());
    carrierRow->addWidget(box);
    carrierBoxes_.emplace_back(kind.carrier, box);
  }
  carrierRow->addStretch();

  chosen_ = new QLabel(this);
  chosen_->setObjectName(QStringLiteral("ChosenCount"));
  dataLabel_ = new QLabel(data_.label(), this);
  dataLabel_->setObjectName(QStringLiteral("DataLabel"));
  QFont small = font();
  // pixelSize() is -1 for a font sized in points, so the size is reduced in whichever unit the
  // font uses. In pixels it goes down by one, but not below 9.
  if (small.pixelSize() > 0) small.setPixelSize(std::max(small.pixelSize() - 1, 9));
  else small.setPointSizeF(small.pointSizeF() * 0.9);
  dataLabel_->setFont(small);
  dataLabel_->setForegroundRole(QPalette::PlaceholderText);
  // A long file name wraps rather than widening the dialog; the built-in
  // data's name, the one most users see, keeps the width it asks for.
  dataLabel_->setWordWrap(true);
  dataLabel_->setMinimumWidth(dataLabel_->sizeHint().width());
  import_ = new QPushButton(QStringLiteral("导入归属地数据…"), this);
  import_->setObjectName(QStringLiteral("ImportButton"));
  export_ = new QPushButton(QStringLiteral("导出归属地数据…"), this);
  export_->setObjectName(QStringLiteral("ExportButton"));
  restore_ = new QPushButton(QStringLiteral("恢复内置数据"), this);
  restore_->setObjectName(QStringLiteral("RestoreButton"));
  for (QPushButton* button : {import_, export_, restore_}) {
    button->setAccessibleName(button->text().remove(QStringLiteral("…")));
    // Enter in the dialog adds; it never opens a file dialog.
    button->setAutoDefault(false);
  }
  connect(import_, &QPushButton::clicked, this, [this] { guarded(this, [this] { importTable(); }); });
  connect(export_, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportData(); }); });
  connect(restore_, &QPushButton::clicked, this, [this] { guarded(this, [this] { restoreBuiltIn(); }); });

  auto* buttons = new QDialogButtonBox(this);
  replace_ = buttons->addButton(QStringLiteral("替换编辑框内容"), QDialogButtonBox::AcceptRole);
  replace_->setObjectName(QStringLiteral("ReplaceButton"));
  add_ = buttons->addButton(QStringLiteral("添加到编辑框"), QDialogButtonBox::AcceptRole);
  add_->setObjectName(QStringLiteral("AddButton"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  for (QPushButton* button : {replace_, add_, cancel}) button->setAccessibleName(button->text());
  // Enter adds: a key pressed without looking then never throws away
  // segments the editor already holds. Not in 查找, though: a name typed
  // there and Enter mean "find it" (see eventFilter).
  add_->setDefault(true);
  // Both buttons have the accept role, so the box's accepted signal could not tell them apart.
  // Each button's own click carries the fill instead, and accepted is left unconnected.
  connect(replace_, &QPushButton::clicked, this, [this] { acceptWith(EditorFill::Replace); });
  connect(add_, &QPushButton::clicked, this, [this] { acceptWith(EditorFill::Add); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* searchRow = new QHBoxLayout;
  searchRow->addWidget(searchLabel);
  searchRow->addWidget(search_, 1);
  auto* dataRow = new QHBoxLayout;
  dataRow->addWidget(dataLabel_, 1);
  dataRow->addWidget(import_);
  dataRow->addWidget(export_);
  dataRow->addWidget(restore_);
  auto* bottomRow = new QHBoxLayout;
  bottomRow->addStretch();
  bottomRow->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow);
  layout->addWidget(noMatch_);
  layout->addWidget(tree_, 1);
  layout->addLayout(carrierRow);
  layout->addWidget(chosen_);
  layout->addLayout(dataRow);
  layout->addLayout(bottomRow);

  // Each step needs the one before: setChoice ticks items that buildTree made, and the counts
  // depend on the carrier boxes setChoice sets. The change signals are connected further down, so
  // none of this triggers recounts.
  buildTree();
  setChoice(start);
  showPlaceCounts();
  showChosen();
  showDataButtons();

  QWidget* previous = search_;
  std::vector<QWidget*> order = {tree_};
  for (const auto& [carrier, box] : carrierBoxes_) order.push_back(box);
  order.insert(order.end(), {import_, export_, restore_, replace_, add_, cancel});
  for (QWidget* next : order) {
    setTabOrder(previous, next);
    previous = next;
  }
  search_->setFocus();
  search_->installEventFilter(this);
  tree_->installEventFilter(this);

  connect(search_, &QLineEdit::textChanged, this, &PlaceChooserDialog::narrow);
  // Writing a count changes an item too. Without the column test, showPlaceCounts would run
  // showChosen again for each number it writes.
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == kNameColumn) showChosen();
  });
  for (const auto& [carrier, box] : carrierBoxes_) {
    // The carriers decide every number in the tree, and with them the order of the cities, as well
    // as the total.
    connect(box, &QCheckBox::toggled, this, [this] {
      showPlaceCounts();
      showChosen();
    });
  }
  connect(&data_, &SegmentDataStore::changed, this, &PlaceChooserDialog::showData);
}

// Moves the dialog over to the store's new atlas while keeping ticks, carriers and search text.
void PlaceChooserDialog::showData() {
  const std::shared_ptr<const SegmentAtlas> next = data_.atlas();
  // The same atlas object means that the tree is still right, and a rebuild would only lose what
  // the user has opened.
  if (next == atlas_) return;
  // City indexes belong to one atlas. The choice must be read and translated while atlas_ and the
  // old items still stand, since the same index may be another city in the next atlas.
  const AtlasChoice kept = sameChoiceIn(*atlas_, choice(), *next);
  // The tree's signals would recount on every entry made.
  const QSignalBlocker quiet(tree_);
  // Deletes all items, so each pointer to one is dead from here. The vectors and firstMatch_ are
  // emptied below, and buildTree sets country_ and unknownPlace_ anew.
  tree_->clear();
  provinceItems_.clear();
  cityItems_.clear();
  firstMatch_ = nullptr;
  atlas_ = next;
  buildTree();
  setChoice(kept);
  showPlaceCounts();
  // The new items all start visible, so the search still standing in the field has to be applied
  // again.
  narrow(search_->text());
  dataLabel_->setText(data_.label());
  showDataButtons();
  // With the tree's signals blocked, no tick set above has updated the total or the two accept
  // buttons.
  showChosen();
}

// All three buttons rest while the store is busy; restoring also needs an imported table to drop.
// Called after each step that may change either condition.
void PlaceChooserDialog::showDataButtons() {
  const bool idle = !data_.busy();
  import_->setEnabled(idle);
  export_->setEnabled(idle);
  restore_->setEnabled(idle && data_.keepsTable());
}

// Returns the chosen path, or an empty one when the user cancels. The folder is remembered only
// after a choice, so a cancelled dialog does not change where the next one opens; import and
// export share it.
QString PlaceChooserDialog::askFile(QFileDialog* dialog) {
  if (!data_.lastFolder().isEmpty()) dialog->setDirectory(data_.lastFolder());
  else dialog->setDirectory(QDir::homePath());
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  const QString path = dialog->selectedFiles().constFirst();
  data_.setLastFolder(QFileInfo(path).absolutePath());
  return path;
}

namespace {

// The parent owns the dialog, so the callers can keep the pointer and use it again for as long as
// this window lives.
QFileDialog* makeFileDialog(QWidget* parent, const char* name, const QString& title, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent, title);
  dialog->setObjectName(QString::fromLatin1(name));
  // Qt's own dialog, as the window's: the same everywhere, and tests answer it.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setWindowModality(Qt::ApplicationModal);
  closeCompletionWithDialog(dialog);
  return dialog;
}

// The busy cursor, while a file operation the dialog started runs.
class BusyCursor {
 public:
  // Override cursors form a stack: each one set needs exactly one restore. Copying is forbidden
  // because a copy would restore a second time.
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void PlaceChooserDialog::importTable() {
  if (data_.busy()) return;
  // Made at the first use and kept, so the same dialog serves later imports.
  if (importDialog_ == nullptr) {
    importDialog_ = makeFileDialog(this, "ImportDialog", QStringLiteral("导入归属地数据"), QFileDialog::AcceptOpen);
    importDialog_->setFileMode(QFileDialog::ExistingFile);
    importDialog_->setNameFilters({QStringLiteral("归属地数据 (*.csv *.txt)"), QStringLiteral("所有文件 (*)")});
  }
  const QString path = askFile(importDialog_);
  if (path.isEmpty()) return;
  // Owned by this function and the callback together. The cursor goes back once both have let go,
  // even if the callback is destroyed without having been called.
  auto busy = std::make_shared<BusyCursor>();
  // Becomes null when the dialog is destroyed; the callback tests it before touching any member.
  const QPointer<PlaceChooserDialog> self(this);
  data_.importTable(path, [self, busy](const std::exception_ptr& error) mutable {
    // Released first, so that an error is not shown under the busy cursor.
    busy.reset();
    if (self == nullptr) return;
    self->showDataButtons();
    // The error arrives as a pointer, outside any try block. Throwing it again inside guarded
    // gives it the same handling as an error raised directly by a button.
    if (error) guarded(self, [&] { std::rethrow_exception(error); });
  });
  // The import may still be running at this point; this greys the buttons out until the callback
  // asks again.
  showDataButtons();
}

// Takes the same course as importTable, with the same rules for the cursor and for a dialog that
// is gone before the callback comes.
void PlaceChooserDialog::exportData() {
  if (data_.busy()) return;
  if (exportDialog_ == nullptr) {
    exportDialog_ = makeFileDialog(this, "ExportDialog", QStringLiteral("导出归属地数据"), QFileDialog::AcceptSave);
    exportDialog_->setFileMode(QFileDialog::AnyFile);
    exportDialog_->setNameFilter(QStringLiteral("CSV 文件 (*.csv)"));
    // A name typed without an extension gets one: 归属地 is saved as 归属地.csv.
    exportDialog_->setDefaultSuffix(QStringLiteral("csv"));
    exportDialog_->selectFile(QStringLiteral("归属地数据.csv"));
  }
  const QString path = askFile(exportDialog_);
  if (path.isEmpty()) return;
  auto busy = std::make_shared<BusyCursor>();
  const QPointer<PlaceChooserDialog> self(this);
  data_.exportTo(path, [self, busy](const std::exception_ptr& error) mutable {
    busy.reset();
    if (self == nullptr) return;
    self->showDataButtons();
    if (error) guarded(self, [&] { std::rethrow_exception(error); });
  });
  showDataButtons();
}

// The tree is not touched here; it follows through the store's changed signal and showData.
void PlaceChooserDialog::restoreBuiltIn() {
  data_.restoreBuiltIn();
  showDataButtons();
}

// Builds 全国 with its provinces, their cities and 未知归属地, all unticked and without counts. The
// branch is put together before it joins the tree, so the single steps raise no item signals.
void PlaceChooserDialog::buildTree() {
  const auto& provinces = atlas_->provinces();
  const auto& cities = atlas_->cities();
  country_ = placeItem(QStringLiteral("全国"), true);
  provinceItems_.assign(provinces.size(), nullptr);
  // Other methods use these pointers without a null test, so each city of the atlas has to be
  // listed by one of its provinces.
  cityItems_.assign(cities.size(), nullptr);
  for (std::size_t p = 0; p < provinces.size(); ++p) {
    const AtlasProvince& province = provinces[p];
    const bool municipality = isMunicipality(*atlas_, province);
    QTreeWidgetItem* item = placeItem(fromUtf8(province.name), !municipality);
    country_->addChild(item);
    provinceItems_[p] = item;
    if (municipality) {
      // One item stands for both the province and its city. Ticking it therefore ticks the city,
      // which is what choice() reads.
      cityItems_[static_cast<std::size_t>(province.cities.front())] = item;
      continue;
    }
    for (std::size_t rank = 0; rank < province.cities.size(); ++rank) {
      const int c = province.cities[rank];
      QTreeWidgetItem* city = placeItem(fromUtf8(cities[static_cast<std::size_t>(c)].name), false);
      // The place within the province, which PlaceEntry falls back on when two cities count the
      // same.
      city->setData(kNameColumn, kAtlasOrderRole, static_cast<int>(rank));
      item->addChild(city);
      cityItems_[static_cast<std::size_t>(c)] = city;
    }
  }
  unknownPlace_ = placeItem(kUnknownPlace, false);
  country_->addChild(unknownPlace_);
  tree_->addTopLevelItem(country_);
  // Expanding works only for an item that is already in a tree, hence after addTopLevelItem.
  country_->setExpanded(true);
  // Current for Space, not selected: nothing stands out before a choice.
  tree_->setCurrentItem(country_, kNameColumn, QItemSelectionModel::NoUpdate);
}

// Ticks the chosen cities but unticks none, so it expects a freshly built tree. Provinces and 全国
// take their state from the entries below them. An index outside the atlas is skipped.
void PlaceChooserDialog::setChoice(const AtlasChoice& choice) {
  for (const int c : choice.cities) {
    if (c >= 0 && static_cast<std::size_t>(c) < cityItems_.size()) {
      cityItems_[static_cast<std::size_t>(c)]->setCheckState(kNameColumn, Qt::Checked);
    }
  }
  unknownPlace_->setCheckState(kNameColumn, choice.unknownPlace ? Qt::Checked : Qt::Unchecked);
  for (const auto& [carrier, box] : carrierBoxes_) box->setChecked((choice.carriers & AtlasChoice::bit(carrier)) != 0);
}

std::uint8_t PlaceChooserDialog::carriers() const {
  std::uint8_t mask = 0;
  for (const auto& [carrier, box] : carrierBoxes_) {
    if (box->isChecked()) mask |= AtlasChoice::bit(carrier);
  }
  return mask;
}

// Reads the cities and 未知归属地 alone, since the ticks of provinces with children and of 全国 merely
// sum these up. Places hidden by the search count as well, and the city indexes come out
// ascending.
AtlasChoice PlaceChooserDialog::choice() const {
  AtlasChoice choice;
  choice.carriers = carriers();
  for (std::size_t c = 0; c < cityItems_.size(); ++c) {
    if (cityItems_[c]->checkState(kNameColumn) == Qt::Checked) choice.cities.push_back(static_cast<int>(c));
  }
  choice.unknownPlace = unknownPlace_->checkState(kNameColumn) == Qt::Checked;
  return choice;
}

// Fills the count column for the ticked carriers. A municipality's item is written twice, first as
// province and then as city, and the second pass also gives it the number used for sorting.
void PlaceChooserDialog::showPlaceCounts() {
  const std::uint8_t mask = carriers();
  const auto& provinces = atlas_->provinces();
  const auto& cities = atlas_->cities();
  std::int32_t all = 0;
  for (std::size_t p = 0; p < provinces.size(); ++p) {
    const std::int32_t n = countFor(provinces[p].segments, mask);
    provinceItems_[p]->setText(kCountColumn, QString::number(n));
    all += n;
  }
  for (std::size_t c = 0; c < cities.size(); ++c) {
    const std::int32_t n = countFor(cities[c].segments, mask);
    cityItems_[c]->setText(kCountColumn, QString::number(n));
    cityItems_[c]->setData(kCountColumn, kCountRole, n);
  }
  // Carriers outside kUnknownPlaceCarriers add nothing to this row. atlasChoices makes the same
  // cut, so the row and the total of chosen segments agree.
  const std::int32_t unknown = countFor(atlas_->unknownPlaceSegments(), mask & kUnknownPlaceCarriers);
  unknownPlace_->setText(kCountColumn, QString::number(unknown));
  country_->setText(kCountColumn, QString::number(all + unknown));
  // A re-sort moves rows, not items: ticks, the current entry, what the
  // search hides and what is open stay with their places.
  for (QTreeWidgetItem* province : provinceItems_) {
    // Sorts cities within their province by PlaceEntry's order; the provinces themselves keep the
    // atlas's order.
    if (province->childCount() > 1) province->sortChildren(kCountColumn, Qt::AscendingOrder);
  }
}

namespace {

// A choice of the dialog as two of the atlas: its places with its carriers,
// and 未知归属地 with the carriers it can have.
std::pair<AtlasChoice, AtlasChoice> atlasChoices(const AtlasChoice& choice) {
  // One AtlasChoice has a single carrier mask for all its places, but 未知归属地 takes a smaller mask
  // than the others, so the choice is split in two.
  AtlasChoice places = choice;
  places.unknownPlace = false;
  AtlasChoice unplaced{{}, choice.unknownPlace, static_cast<std::uint8_t>(choice.carriers & kUnknownPlaceCarriers)};
  return {std::move(places), std::move(unplaced)};
}

}  // namespace

// The chosen segments in ascending order, placed and unplaced ones together. Placed "2" and "7"
// with unplaced "5" come out as "2", "5", "7"; appending one list to the other would break that
// order.
std::vector<std::string> PlaceChooserDialog::segmentsOf(const SegmentAtlas& atlas, const AtlasChoice& choice) {
  const auto [places, nowhere] = atlasChoices(choice);
  std::vector<std::string> inPlaces = atlas.segments(places);
  const std::vector<std::string> unplaced = atlas.segments(nowhere);
  if (unplaced.empty()) return inPlaces;
  std::vector<std::string> all;
  all.reserve(inPlaces.size() + unplaced.size());
  // Both ascending and apart (a segment has one place): a merge keeps the order.
  std::merge(std::make_move_iterator(inPlaces.begin()), std::make_move_iterator(inPlaces.end()), unplaced.begin(),
             unplaced.end(), std::back_inserter(all));
  return all;
}

// Adding the two counts is right because no segment is in both halves: it either has a place or
// has none. It has to split the choice as segmentsOf does, or the number shown would differ from
// the segments delivered.
std::int32_t PlaceChooserDialog::countOf(const SegmentAtlas& atlas, const AtlasChoice& choice) {
  const auto [places, nowhere] = atlasChoices(choice);
  return atlas.count(places) + atlas.count(nowhere);
}

// With nothing chosen both accept buttons are disabled, so Enter cannot accept an empty choice
// either.
void PlaceChooserDialog::showChosen() {
  const std::int32_t n = countOf(*atlas_, choice());
  chosen_->setText(QStringLiteral("已选 %1 个号码段").arg(n));
  replace_->setEnabled(n > 0);
  add_->setEnabled(n > 0);
}

// Hides every place first and then brings back the matches with what stands above them. Ticks are
// left alone, so a place chosen earlier stays chosen while hidden.
void PlaceChooserDialog::narrow(const QString& text) {
  const QString wanted = text.trimmed();
  const bool everything = wanted.isEmpty();
  for (QTreeWidgetItem* province : provinceItems_) {
    province->setHidden(!everything);
    for (int i = 0; i < province->childCount(); ++i) province->child(i)->setHidden(!everything);
    // An emptied search closes the provinces that matches had opened.
    if (everything) province->setExpanded(false);
  }
  // This entry is not in the atlas, so searchPlaces cannot find it; its text is compared here. 未知
  // shows it, 南京 does not.
  unknownPlace_->setHidden(!everything && !kUnknownPlace.contains(wanted));
  firstMatch_ = nullptr;
  if (everything) {
    country_->setHidden(false);
    showNoMatch(false);
    // Keeps the place last found in view once the full list is back, where it may lie far from the
    // visible part.
    if (QTreeWidgetItem* current = tree_->currentItem()) tree_->scrollToItem(current);
    return;
  }

  const std::vector<PlaceRef> places = searchPlaces(*atlas_, wanted.toUtf8().toStdString());
  QTreeWidgetItem* first = nullptr;
  for (const PlaceRef& place : places) {
    QTreeWidgetItem* item = place.province ? provinceItems_[static_cast<std::size_t>(place.index)]
                                           : cityItems_[static_cast<std::size_t>(place.index)];
    item->setHidden(false);
    // A matching province shows all its cities, but opens only as the sole match, so several
    // matches stay a short list. A matching city needs its province shown and open. A municipality
    // sits directly under 全国 and has no province above it to open.
    if (place.province) {
      for (int i = 0; i < item->childCount(); ++i) item->child(i)->setHidden(false);
      if (places.size() == 1) item->setExpanded(true);
    } else if (QTreeWidgetItem* province = item->parent(); province != country_) {
      province->setHidden(false);
      province->setExpanded(true);
    }
    // The first in the order searchPlaces returns, which need not be the topmost in the tree.
    if (first == nullptr) first = item;
  }
  // 未知归属地 becomes the match only when no place of the atlas was found.
  if (first == nullptr && !unknownPlace_->isHidden()) first = unknownPlace_;
  country_->setHidden(first == nullptr);
  noMatch_->setText(QStringLiteral("没有找到“%1”").arg(wanted));
  showNoMatch(first == nullptr);
  firstMatch_ = first;
  if (first != nullptr) {
    // Makes the match current and thereby selects it, while the keyboard focus stays in the search
    // field for further typing.
    tree_->setCurrentItem(first);
    tree_->scrollToItem(first);
  }
}

void PlaceChooserDialog::showNoMatch(bool shown) {
  // isHidden() is the opposite of "shown", so the two differ exactly when the line is already in
  // the wanted state. Without this return, a second failed search would measure no growth and lose
  // the height to give back.
  if (noMatch_->isHidden() != shown) return;
  if (shown) {
    const QSize before = size();
    noMatch_->show();
    // Lays the dialog out at once, so that height() below already includes any growth the extra
    // line forced.
    layout()->activate();
    // Nothing to give back when the dialog had room for the line.
    grownForNoMatch_ = std::max(0, height() - before.height());
    sizeWithNoMatch_ = size();
    return;
  }
  noMatch_->hide();
  layout()->activate();
  // Unless the user has sized the dialog since: then it stays as they left it.
  if (grownForNoMatch_ > 0 && size() == sizeWithNoMatch_) {
    // Gives back just what the line took: a dialog that grew from 480 to 500 pixels returns to
    // 480, though not below its minimum height.
    resize(width(), std::max(minimumHeight(), height() - grownForNoMatch_));
  }
  grownForNoMatch_ = 0;
}

// Does nothing when there is no search, no match, or the match's province has been closed since.
// The match is made current again because the user may have moved in the tree after the search.
void PlaceChooserDialog::goToFirstMatch() {
  if (!shownInTree(firstMatch_)) return;
  tree_->setCurrentItem(firstMatch_);
  tree_->scrollToItem(firstMatch_);
  // From there Space ticks it and Enter adds.
  tree_->setFocus(Qt::OtherFocusReason);
}

bool PlaceChooserDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (watched == search_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    goToFirstMatch();
    // Consumes the key. Passed on, Enter would reach the dialog and press the default button,
    // adding segments while the user meant to search.
    return true;
  }
  // The tree ticks its current entry on Space even where the search has
  // hidden it; a hidden place is never chosen that way.
  if (watched == tree_ && (key == Qt::Key_Space || key == Qt::Key_Select) &&
      !shownInTree(tree_->currentItem())) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// The fill is stored before accept(), which announces the result at once; whoever reacts to that
// must already find the right value.
void PlaceChooserDialog::acceptWith(EditorFill fill) {
  fill_ = fill;
  accept();
}

}  // namespace tarvex::ui
