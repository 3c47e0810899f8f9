#pragma once
// PlaceChooserDialog: "按归属地选择号码段", the segments of chosen places and
// carriers. A tree 全国 → provinces → cities (and 未知归属地, the segments
// the data gives a carrier but no place) with check boxes, each entry with
// its segment count for the ticked carriers; a search field 查找 that
// narrows the tree by the naming rule of PlaceNames.h without changing
// what is ticked; the four carriers; the live count of chosen segments; and
// the buttons 替换编辑框, 添加到编辑框 (both disabled while nothing is
// chosen) and 取消. Everything it shows comes from the atlas.
//
// The caller runs it with exec(); when it is accepted, choice() is what was
// ticked and fill() which button accepted it. It starts from the choice it
// is given, and uses its parent window's font.
// Window thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include <QDialog>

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

 private:
  void buildTree();
  void setChoice(const AtlasChoice& choice);
  std::uint8_t carriers() const;
  // The counts beside the places, for the ticked carriers.
  void showPlaceCounts();
  // The chosen count and the buttons that need a choice.
  void showChosen();
  void narrow(const QString& text);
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
  EditorFill fill_ = EditorFill::Add;
};

}  // namespace tarvex::ui
