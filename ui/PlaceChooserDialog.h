#pragma once
// PlaceChooserDialog: "按归属地选择号码段", the segments of chosen places and
// carriers. A tree 全国 → provinces → cities (and 未知归属地, the segments
// the data gives a carrier but no place) with check boxes, each entry with
// its segment count for the ticked carriers; a search field 查找 that
// narrows the tree by the naming rule of PlaceNames.h without changing
// what is ticked (Enter there goes to the first place found, never accepts
// the dialog); the four carriers and 未知运营商 (segments with a place but
// no carrier); the live count of chosen segments; and the buttons 替换编辑框内容,
// 添加到编辑框 (the default, both disabled while nothing is chosen) and 取消.
// Within each province the cities are listed by their count for the ticked
// carriers, largest first. Space ticks only an entry the tree shows.
// Everything it shows comes from the segment data in use (the store's
// atlas), named below the counts; 导入归属地数据… reads a user's own table
// into it, 导出归属地数据… writes it out as CSV, 恢复内置数据 (enabled while a
// copy of a table is kept, also one that no longer reads) goes back to the
// built-in data. When the data in use
// changes, the tree is made anew from it, keeping what was ticked (places
// by name) and what the search shows.
//
// The caller runs it with exec(); when it is accepted, choice() is what was
// ticked in atlas(), segmentsOf(*atlas(), choice()) the segments that stands
// for, and fill() which button accepted it. It starts from the choice it is
// given (in the store's atlas), and uses its parent window's font. Errors
// of an import or an export are shown in an error box above it.
// Window thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QSize>

#include "engine/atlas/SegmentAtlas.h"
#include "ui/SegmentDataStore.h"
#include "ui/SegmentEditorFill.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvex::ui {

class PlaceChooserDialog : public QDialog {
  Q_OBJECT

 public:
  PlaceChooserDialog(const AtlasChoice& start, SegmentDataStore& data, QWidget* parent = nullptr);

  AtlasChoice choice() const;
  EditorFill fill() const { return fill_; }
  // The atlas the dialog shows and choice() is made in.
  const std::shared_ptr<const SegmentAtlas>& atlas() const { return atlas_; }

  // The segments of a choice made here, ascending, and how many: its
  // places' segments of its carriers, except that 未知归属地 never takes a
  // segment with no carrier either (one the data knows nothing of).
  static std::vector<std::string> segmentsOf(const SegmentAtlas& atlas, const AtlasChoice& choice);
  static std::int32_t countOf(const SegmentAtlas& atlas, const AtlasChoice& choice);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildTree();
  // The data in use changed: the tree, the counts and the label anew.
  void showData();
  // The import, export and restore buttons, as the store allows them.
  void showDataButtons();
  void importTable();
  void exportData();
  void restoreBuiltIn();
  // The file dialog of an import or an export, in the store's last folder.
  QString askFile(QFileDialog* dialog);
  void setChoice(const AtlasChoice& choice);
  std::uint8_t carriers() const;
  // The counts beside the places for the ticked carriers, and each
  // province's cities in the order of those counts.
  void showPlaceCounts();
  // The chosen count and the buttons that need a choice.
  void showChosen();
  void narrow(const QString& text);
  // The "没有找到…" line, the dialog grown for it and shrunk back after it.
  void showNoMatch(bool shown);
  // Enter in 查找: the first place found becomes current in the tree.
  void goToFirstMatch();
  void acceptWith(EditorFill fill);

  SegmentDataStore& data_;
  std::shared_ptr<const SegmentAtlas> atlas_;
  QLineEdit* search_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* country_ = nullptr;
  QTreeWidgetItem* unknownPlace_ = nullptr;
  // Per province and per city of the atlas; a municipality's one city is
  // its province's entry.
  std::vector<QTreeWidgetItem*> provinceItems_;
  std::vector<QTreeWidgetItem*> cityItems_;
  std::vector<std::pair<Carrier, QCheckBox*>> carrierBoxes_;
  QLabel* chosen_ = nullptr;
  QLabel* dataLabel_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* restore_ = nullptr;
  QFileDialog* importDialog_ = nullptr;
  QFileDialog* exportDialog_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* add_ = nullptr;
  // The first place the search found; null without a search or a match.
  QTreeWidgetItem* firstMatch_ = nullptr;
  // How much the no-match line grew the dialog, and the size it grew to.
  int grownForNoMatch_ = 0;
  QSize sizeWithNoMatch_;
  EditorFill fill_ = EditorFill::Add;
};

}  // namespace tarvex::ui
