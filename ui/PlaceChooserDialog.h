#pragma once
// PlaceChooserDialog: "按归属地选择号码段", the segments of chosen places and
// carriers. A tree 全国 → provinces → cities (and 未知归属地, the segments
// the data gives a carrier but no place) with check boxes, each entry with
// its segment count for the ticked carriers; a search field 查找 that
// narrows the tree by the naming rule of PlaceNames.h without changing
// what is ticked (Enter there goes to the first place found, never accepts
// the dialog); the four carriers and 未知运营商 (segments with a place but
// no carrier); the live count of chosen segments; and the buttons 替换编辑框,
// 添加到编辑框 (the default, both disabled while nothing is chosen) and 取消.
// Within each province the cities are listed by their count for the ticked
// carriers, largest first. Space ticks only an entry the tree shows.
// Everything it shows comes from the atlas.
//
// The caller runs it with exec(); when it is accepted, choice() is what was
// ticked, segmentsOf(choice()) the segments that stands for, and fill()
// which button accepted it. It starts from the choice it is given, and uses
// its parent window's font.
// Window thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QSize>

#include "engine/atlas/SegmentAtlas.h"
#include "ui/SegmentEditorFill.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvex::ui {

class PlaceChooserDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PlaceChooserDialog(const AtlasChoice& start, QWidget* parent = nullptr);

  AtlasChoice choice() const;
  EditorFill fill() const { return fill_; }

  // The segments of a choice made here, ascending, and how many: its
  // places' segments of its carriers, except that 未知归属地 never takes a
  // segment with no carrier either (one the data knows nothing of).
  static std::vector<std::string> segmentsOf(const AtlasChoice& choice);
  static std::int32_t countOf(const AtlasChoice& choice);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildTree();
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

  const SegmentAtlas& atlas_;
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
