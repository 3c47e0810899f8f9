#pragma once
// What the chooser tests share: finding the dialog's controls and tree
// entries by name, and the segments a choice must give, found by reading
// every segment's place and carrier one by one (never through the atlas's
// counts or its own choice of segments, which the dialog itself uses).

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QStringList>
#include <QTreeWidget>

#include "engine/atlas/SegmentAtlas.h"
#include "ui/PlaceChooserDialog.h"

namespace chooser {

// The four carriers' boxes, and the fifth: segments with a place but no carrier.
inline const QStringList kCarrierNames = {"中国移动", "中国联通", "中国电信", "中国广电"};
inline const QString kUnknownCarrier = QStringLiteral("未知运营商");
inline const QStringList kEveryCarrier = kCarrierNames + QStringList{kUnknownCarrier};

// What the window's dialog starts from until a choice is accepted.
inline const tarvex::AtlasChoice kWindowDefault{{}, false, tarvex::AtlasChoice::kAnyCarrier};

// The box that takes a segment of this carrier.
inline QString boxName(tarvex::Carrier carrier) {
  if (carrier == tarvex::Carrier::Unknown) return kUnknownCarrier;
  const std::string_view name = tarvex::carrierName(carrier);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

inline QString name(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

inline QTreeWidget* tree(QWidget* dialog) { return dialog->findChild<QTreeWidget*>(QStringLiteral("PlaceTree")); }

// The entry at `path` from the top ({"全国", "江苏省", "南京市"}); nullptr if
// there is none.
inline QTreeWidgetItem* entry(QWidget* dialog, const QStringList& path) {
  QTreeWidget* t = tree(dialog);
  QTreeWidgetItem* item = nullptr;
  for (const QString& step : path) {
    QTreeWidgetItem* found = nullptr;
    const int n = item != nullptr ? item->childCount() : t->topLevelItemCount();
    for (int i = 0; i < n && found == nullptr; ++i) {
      QTreeWidgetItem* child = item != nullptr ? item->child(i) : t->topLevelItem(i);
      if (child->text(0) == step) found = child;
    }
    if (found == nullptr) return nullptr;
    item = found;
  }
  return item;
}

inline QCheckBox* carrierBox(QWidget* dialog, const QString& carrier) {
  for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
    if (box->text() == carrier) return box;
  }
  return nullptr;
}

// Per carrier (indexed by Carrier), whether its box is among `carriers`.
inline std::array<bool, tarvex::kCarrierKinds> wantedCarriers(const QStringList& carriers) {
  std::array<bool, tarvex::kCarrierKinds> wanted{};
  for (std::size_t c = 0; c < wanted.size(); ++c) wanted[c] = carriers.contains(boxName(static_cast<tarvex::Carrier>(c)));
  return wanted;
}

// A segment lies in the place of a path under 全国: 全国 itself (any place,
// none included), 未知归属地 (no place), a province, or a province's city
// (a municipality's one city is the province's entry). Names as UTF-8.
inline bool inPlace(const tarvex::SegmentAtlas& atlas, const tarvex::SegmentPlace& place,
                    const std::vector<std::string>& path) {
  if (path.size() == 1) return true;
  if (path[1] == "未知归属地") return place.province < 0;
  if (place.province < 0) return false;
  if (atlas.provinces()[static_cast<std::size_t>(place.province)].name != path[1]) return false;
  return path.size() == 2 || atlas.cities()[static_cast<std::size_t>(place.city)].name == path[2];
}

// The segments, ascending, in any of the places and with one of the
// carriers (box names). A segment with neither place nor carrier is nothing
// the data knows of: no choice takes it.
inline std::vector<std::string> segmentsIn(const QList<QStringList>& places, const QStringList& carriers) {
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
  std::vector<std::vector<std::string>> paths;
  for (const QStringList& place : places) {
    std::vector<std::string> path;
    for (const QString& step : place) path.push_back(step.toStdString());
    paths.push_back(std::move(path));
  }
  const std::array<bool, tarvex::kCarrierKinds> wanted = wantedCarriers(carriers);
  std::vector<std::string> found;
  for (std::int32_t s = tarvex::SegmentAtlas::kFirstSegment; s <= tarvex::SegmentAtlas::kLastSegment; ++s) {
    const tarvex::SegmentPlace place = atlas.at(s);
    if (place.province < 0 && place.carrier == tarvex::Carrier::Unknown) continue;
    if (!wanted[static_cast<std::size_t>(place.carrier)]) continue;
    for (const std::vector<std::string>& path : paths) {
      if (inPlace(atlas, place, path)) {
        found.push_back(std::to_string(s));
        break;
      }
    }
  }
  return found;
}

// Per city index of the atlas, how many of its segments have one of the
// carriers (box names).
inline std::vector<std::size_t> cityCounts(const QStringList& carriers) {
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
  const std::array<bool, tarvex::kCarrierKinds> wanted = wantedCarriers(carriers);
  std::vector<std::size_t> counts(atlas.cities().size(), 0);
  for (std::int32_t s = tarvex::SegmentAtlas::kFirstSegment; s <= tarvex::SegmentAtlas::kLastSegment; ++s) {
    const tarvex::SegmentPlace place = atlas.at(s);
    if (place.city >= 0 && wanted[static_cast<std::size_t>(place.carrier)]) ++counts[static_cast<std::size_t>(place.city)];
  }
  return counts;
}

inline QString lines(const std::vector<std::string>& segments) {
  QStringList all;
  for (const std::string& s : segments) all << QString::fromStdString(s);
  return all.join(QLatin1Char('\n'));
}

}  // namespace chooser
