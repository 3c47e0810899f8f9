// The place chooser itself, shown beside the window: what ticking places
// and carriers chooses and counts, how the search field narrows the tree
// without touching the ticks, the keyboard, the accessible names and the
// dialog's look. (Run from the window, with the editor: the window test.)

#include <algorithm>
#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QTreeWidgetItemIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "tests/support/SpokenName.h"
#include "PlaceChooserDriver.h"
#include "tests/support/WindowFixture.h"
#include "engine/atlas/SegmentAtlas.h"
#include "ui/PlaceChooserDialog.h"
#include "ui/Unit1.h"

using tarvex::AtlasChoice;
using tarvex::ui::PlaceChooserDialog;

namespace {

// Drives a PlaceChooserDialog shown without blocking beside the main window, and compares its
// tree, count line, buttons, search field and keys with what the built-in atlas holds. Most
// expected segments and counts come from the chooser helpers, which read the segments one by one,
// so an error in the atlas's own counting cannot hide in both sides. show() builds the dialog from
// a starting choice and must come first in a test, since label(), button() and the tree helpers
// all reach into it. Ticks and carrier boxes together make the choice; the search field only
// changes what is seen.
const QString kCountry = QStringLiteral("全国");
const QString kUnknown = QStringLiteral("未知归属地");

// The exact text of the ChosenCount label, so chosenLine(0) is how the tests say that nothing is
// chosen.
QString chosenLine(std::size_t n) { return QStringLiteral("已选 %1 个号码段").arg(n); }

// What the tree shows under 全国: a province with all of its cities as
// "江苏省", a city shown without all of its siblings as "江苏省/南京市".
QStringList shownPlaces(QTreeWidgetItem* country) {
  QStringList shown;
  for (int p = 0; p < country->childCount(); ++p) {
    QTreeWidgetItem* province = country->child(p);
    // A hidden province is skipped along with its cities, whose own flags may not be set. 未知归属地 is
    // left out on purpose; search() checks that entry separately.
    if (province->isHidden() || province->text(0) == kUnknown) continue;
    QStringList cities;
    for (int c = 0; c < province->childCount(); ++c) {
      if (!province->child(c)->isHidden()) cities << province->text(0) + "/" + province->child(c)->text(0);
    }
    // A municipality has no children, so 0 equals 0 and it is listed by its name. Jiangsu with
    // only Nanjing visible has one city of many and is listed as "江苏省/南京市" instead.
    if (cities.size() == province->childCount()) shown << province->text(0);
    else shown << cities;
  }
  return shown;
}

// Gives an empty string for widgets that are neither label nor button, which looks() takes as
// nothing to measure.
QString shownText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  return {};
}

}  // namespace

class PlaceChooserTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() {
    // The window is the dialog's parent and would delete it when closed, after which the
    // unique_ptr would delete it a second time. The dialog therefore goes first.
    dialog.reset();
    closeWindow();
  }

  // As the window first opens it: 未知运营商 ticked like the four.
  void opensWithNothingTickedAndEveryCarrier() {
    show(chooser::kWindowDefault);
    // The choice read back from the untouched controls equals the one given, so opening the dialog
    // changes nothing.
    QCOMPARE(dialog->choice(), chooser::kWindowDefault);
    QCOMPARE(chooser::entry(dialog.get(), {kCountry})->checkState(0), Qt::Unchecked);
    for (const QString& carrier : chooser::kEveryCarrier) {
      QVERIFY2(chooser::carrierBox(dialog.get(), carrier)->isChecked(), qPrintable(carrier));
    }
    QCOMPARE(label("ChosenCount")->text(), chosenLine(0));
    // With no segment chosen there is nothing to put into the editor, so both buttons that do so
    // are disabled while cancelling stays possible.
    QVERIFY(!button("ReplaceButton")->isEnabled());
    QVERIFY(!button("AddButton")->isEnabled());
    QVERIFY(button("CancelButton")->isEnabled());
  }

  void tree() {
    show(AtlasChoice{});
    const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
    QTreeWidget* t = chooser::tree(dialog.get());
    QCOMPARE(t->topLevelItemCount(), 1);
    QTreeWidgetItem* country = t->topLevelItem(0);
    QCOMPARE(country->text(0), kCountry);
    // Auto-tristate is what makes this entry follow its children and pass its own tick down to
    // them; the check states expected in ticks() rest on it.
    QVERIFY(country->flags() & Qt::ItemIsAutoTristate);
    // The provinces in the atlas's order, then 未知归属地.
    QStringList expected;
    for (const auto& province : atlas.provinces()) expected << chooser::name(province.name);
    expected << kUnknown;
    QStringList seen;
    for (int i = 0; i < country->childCount(); ++i) seen << country->child(i)->text(0);
    QCOMPARE(seen, expected);
    // A province's cities in the atlas's order; a municipality is one entry.
    for (const char* name : {"江苏省", "海南省", "北京市"}) {
      const auto& province = *std::find_if(atlas.provinces().begin(), atlas.provinces().end(),
                                           [&](const auto& p) { return p.name == name; });
      QStringList cities;
      for (const int c : province.cities) cities << chooser::name(atlas.cities()[static_cast<std::size_t>(c)].name);
      if (cities == QStringList{chooser::name(province.name)}) cities.clear();
      QTreeWidgetItem* item = chooser::entry(dialog.get(), {kCountry, QString::fromUtf8(name)});
      QStringList children;
      for (int i = 0; i < item->childCount(); ++i) children << item->child(i)->text(0);
      QCOMPARE(children, cities);
      // Only entries with children may be tristate; one without has no children from which a
      // partial state could come.
      QCOMPARE(bool(item->flags() & Qt::ItemIsAutoTristate), !cities.isEmpty());
    }
  }

  void ticks_data() {
    QTest::addColumn<QList<QStringList>>("ticks");  // paths under the top, ticked in turn
    QTest::addColumn<QStringList>("carriers");      // the boxes ticked
    // The state 全国 must reach by itself from the ticks below it, except in the rows that tick it
    // directly.
    QTest::addColumn<int>("country");               // 全国's check state afterwards
    const QStringList four = chooser::kCarrierNames;
    const QStringList every = chooser::kEveryCarrier;
    const QStringList unknownCarrier{chooser::kUnknownCarrier};
    // In the rows with the four named carriers, a segment that has a place but no carrier is left
    // out of the expected set.
    QTest::newRow("a city") << QList<QStringList>{{kCountry, "江苏省", "南京市"}} << four << int(Qt::PartiallyChecked);
    QTest::newRow("a province") << QList<QStringList>{{kCountry, "江苏省"}} << four << int(Qt::PartiallyChecked);
    QTest::newRow("a province of one city") << QList<QStringList>{{kCountry, "海南省"}} << four << int(Qt::PartiallyChecked);
    QTest::newRow("a municipality") << QList<QStringList>{{kCountry, "北京市"}} << four << int(Qt::PartiallyChecked);
    QTest::newRow("全国") << QList<QStringList>{{kCountry}} << four << int(Qt::Checked);
    QTest::newRow("未知归属地") << QList<QStringList>{{kCountry, kUnknown}} << four << int(Qt::PartiallyChecked);
    QTest::newRow("a province, 中国移动 unticked")
        << QList<QStringList>{{kCountry, "江苏省"}} << QStringList{"中国联通", "中国电信", "中国广电"}
        << int(Qt::PartiallyChecked);
    QTest::newRow("places and 未知归属地, two carriers")
        << QList<QStringList>{{kCountry, "江苏省", "南京市"}, {kCountry, "上海市"}, {kCountry, "广东省"}, {kCountry, kUnknown}}
        << QStringList{"中国移动", "中国电信"} << int(Qt::PartiallyChecked);
    // Carrier boxes narrow the segments but not the ticks, so 全国 remains fully checked with a
    // single carrier on.
    QTest::newRow("全国, only 中国广电") << QList<QStringList>{{kCountry}} << QStringList{"中国广电"} << int(Qt::Checked);
    // Ticks each child of 全国 in turn instead of the entry itself. Only when the last one, 未知归属地,
    // is ticked may the parent change from partial to checked.
    QList<QStringList> everyPlace;
    for (const auto& province : tarvex::SegmentAtlas::builtIn().provinces()) everyPlace << QStringList{kCountry, chooser::name(province.name)};
    everyPlace << QStringList{kCountry, kUnknown};
    QTest::newRow("every province and 未知归属地") << everyPlace << four << int(Qt::Checked);
    // The ticks stay although they choose nothing: zero segments are expected and both editor
    // buttons are disabled.
    QTest::newRow("no carrier") << QList<QStringList>{{kCountry}} << QStringList{} << int(Qt::Checked);
    // 未知运营商: the segments with a place and no carrier (北京市's 1349xxx;
    // with the four as well: unknownCarrierBox).
    QTest::newRow("a municipality, only 未知运营商")
        << QList<QStringList>{{kCountry, "北京市"}} << unknownCarrier << int(Qt::PartiallyChecked);
    QTest::newRow("全国, every carrier") << QList<QStringList>{{kCountry}} << every << int(Qt::Checked);
    // Nothing has neither place nor carrier in a choice: none at all here.
    QTest::newRow("未知归属地, only 未知运营商")
        << QList<QStringList>{{kCountry, kUnknown}} << unknownCarrier << int(Qt::PartiallyChecked);
  }

  // The chosen segments are those a reading of every segment's place and
  // carrier finds; the line and the buttons follow them.
  void ticks() {
    QFETCH(QList<QStringList>, ticks);
    QFETCH(QStringList, carriers);
    QFETCH(int, country);
    show(AtlasChoice{});
    // An AtlasChoice{} starts with the four named carriers ticked and the unknown one not. Only
    // boxes that differ from the row are clicked, so each click is a real change of state.
    for (const QString& carrier : chooser::kEveryCarrier) {
      QCheckBox* box = chooser::carrierBox(dialog.get(), carrier);
      if (box->isChecked() != carriers.contains(carrier)) box->click();
    }
    for (const QStringList& path : ticks) {
      QTreeWidgetItem* item = chooser::entry(dialog.get(), path);
      QVERIFY2(item != nullptr, qPrintable(path.join('/')));
      item->setCheckState(0, Qt::Checked);
    }
    // Worked out from the ticked paths alone, without asking the dialog. Places that overlap would
    // not count twice, as the helper takes each segment once.
    const std::vector<std::string> expected = chooser::segmentsIn(ticks, carriers);

    // What the window puts into the editor.
    QCOMPARE(PlaceChooserDialog::segmentsOf(*dialog->atlas(), dialog->choice()), expected);
    QCOMPARE(label("ChosenCount")->text(), chosenLine(expected.size()));
    QCOMPARE(button("ReplaceButton")->isEnabled(), !expected.empty());
    QCOMPARE(button("AddButton")->isEnabled(), !expected.empty());
    QCOMPARE(int(chooser::entry(dialog.get(), {kCountry})->checkState(0)), country);
    // Looked up again by path after the ticking. A ticked province must have handed its tick to
    // each of its cities.
    for (const QStringList& path : ticks) {
      QTreeWidgetItem* item = chooser::entry(dialog.get(), path);
      QCOMPARE(item->checkState(0), Qt::Checked);
      for (int i = 0; i < item->childCount(); ++i) QCOMPARE(item->child(i)->checkState(0), Qt::Checked);
    }
    // An entry's count column covers that entry only, so it equals the whole choice just when a
    // single path is ticked.
    if (ticks.size() == 1) {
      QCOMPARE(chooser::entry(dialog.get(), ticks.first())->text(1), QString::number(expected.size()));
    }
  }

  void countsFollowTheCarriers_data() {
    QTest::addColumn<QStringList>("carriers");  // ticked
    QTest::newRow("all four") << chooser::kCarrierNames;
    QTest::newRow("中国移动") << QStringList{"中国移动"};
    QTest::newRow("中国联通 and 中国电信") << QStringList{"中国联通", "中国电信"};
    QTest::newRow("中国广电") << QStringList{"中国广电"};
    QTest::newRow("none") << QStringList{};
    QTest::newRow("all five") << chooser::kEveryCarrier;
    QTest::newRow("未知运营商") << QStringList{chooser::kUnknownCarrier};
  }

  // Each entry counts its segments for the ticked carriers, whether it is
  // ticked or not.
  void countsFollowTheCarriers() {
    QFETCH(QStringList, carriers);
    show(AtlasChoice{});
    // Ticks one city and leaves the other places alone. The counts below must be right for both,
    // while the line under the tree follows this city only.
    chooser::entry(dialog.get(), {kCountry, "江苏省", "南京市"})->setCheckState(0, Qt::Checked);
    for (const QString& carrier : chooser::kEveryCarrier) {
      chooser::carrierBox(dialog.get(), carrier)->setChecked(carriers.contains(carrier));
    }
    const QList<QStringList> places = {{kCountry}, {kCountry, "江苏省"}, {kCountry, "江苏省", "南京市"},
                                       {kCountry, "江苏省", "苏州市"}, {kCountry, "北京市"}, {kCountry, "海南省", "海口市"},
                                       {kCountry, kUnknown}};
    // The expected number treats each place as if it were the only one ticked, which is what the
    // count beside an entry stands for.
    for (const QStringList& place : places) {
      QCOMPARE(chooser::entry(dialog.get(), place)->text(1),
               QString::number(chooser::segmentsIn({place}, carriers).size()));
    }
    const std::size_t nanjing = chooser::segmentsIn({{kCountry, "江苏省", "南京市"}}, carriers).size();
    QCOMPARE(label("ChosenCount")->text(), chosenLine(nanjing));
  }

  void search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");  // as shownPlaces() writes them
    QTest::newRow("province in full") << "江苏省" << QStringList{"江苏省"};
    QTest::newRow("province, short") << "江苏" << QStringList{"江苏省"};
    QTest::newRow("city in full") << "南京市" << QStringList{"江苏省/南京市"};
    QTest::newRow("city, short") << "南京" << QStringList{"江苏省/南京市"};
    // A province and a city may be typed as one word with their endings left off, and this must
    // find the city, not the whole province.
    QTest::newRow("province and city") << "江苏南京" << QStringList{"江苏省/南京市"};
    QTest::newRow("province and city in full") << "江苏省南京市" << QStringList{"江苏省/南京市"};
    QTest::newRow("blanks around") << " 南京 " << QStringList{"江苏省/南京市"};
    QTest::newRow("municipality") << "北京" << QStringList{"北京市"};
    // The word fits both the province and a city in it. The province wins, and all of its cities
    // are shown.
    QTest::newRow("province named like its city") << "吉林" << QStringList{"吉林省"};
    // One word, two unrelated places: a whole province, and a prefecture inside another province
    // whose other cities stay hidden.
    QTest::newRow("two places of one name") << "海南" << QStringList{"海南省", "青海省/海南藏族自治州"};
    QTest::newRow("part of a name") << "牡丹" << QStringList{"黑龙江省/牡丹江市"};
    // No province is expected, but this is not a search without a match: 未知归属地 is shown, and the
    // test handles it separately.
    QTest::newRow("places without a place") << "未知" << QStringList{};
    QTest::newRow("no such place") << "火星" << QStringList{};
  }

  // Clearing the field shows every place again.
  void search() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    show(AtlasChoice{});
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
    QTreeWidgetItem* country = chooser::entry(dialog.get(), {kCountry});
    QTreeWidgetItem* unknown = chooser::entry(dialog.get(), {kCountry, kUnknown});
    const QStringList everything = shownPlaces(country);
    // With nothing typed, each child of 全国 counts as one whole entry. The 1 taken off is 未知归属地,
    // which shownPlaces() leaves out.
    QCOMPARE(everything.size(), country->childCount() - 1);

    field->setText(text);
    QCOMPARE(shownPlaces(country), shown);
    const bool unknownShown = text == QStringLiteral("未知");
    QCOMPARE(unknown->isHidden(), !unknownShown);
    // Only if neither a province nor 未知归属地 matches is the top entry hidden too and the label shown
    // in its place.
    const bool nothing = shown.isEmpty() && !unknownShown;
    QCOMPARE(country->isHidden(), nothing);
    QCOMPARE(label("NoMatch")->isVisibleTo(dialog.get()), nothing);
    if (!nothing) {
      // The first place found is current, so Space ticks it next.
      QTreeWidgetItem* current = chooser::tree(dialog.get())->currentItem();
      // The current entry has to be visible for Space to be of use: not hidden itself, and with
      // each entry above it open.
      QVERIFY(current != nullptr && !current->isHidden());
      for (QTreeWidgetItem* up = current->parent(); up != nullptr; up = up->parent()) QVERIFY(up->isExpanded());
    }

    field->clear();
    QCOMPARE(shownPlaces(country), everything);
    QVERIFY(!unknown->isHidden());
    QVERIFY(!country->isHidden());
    QVERIFY(!label("NoMatch")->isVisibleTo(dialog.get()));
  }

  // What is hidden keeps its tick; a tick made while narrowed stays.
  void searchKeepsTheTicks() {
    show(AtlasChoice{});
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
    QTreeWidgetItem* nanjing = chooser::entry(dialog.get(), {kCountry, "江苏省", "南京市"});
    QTreeWidgetItem* jiangsu = chooser::entry(dialog.get(), {kCountry, "江苏省"});
    QTreeWidgetItem* beijing = chooser::entry(dialog.get(), {kCountry, "北京市"});
    nanjing->setCheckState(0, Qt::Checked);
    field->setText(QStringLiteral("北京"));
    QVERIFY(jiangsu->isHidden());
    QCOMPARE(nanjing->checkState(0), Qt::Checked);
    // The province is hidden, yet still shows the partial state that comes from its one ticked
    // city.
    QCOMPARE(jiangsu->checkState(0), Qt::PartiallyChecked);
    beijing->setCheckState(0, Qt::Checked);
    field->setText(QStringLiteral("南京"));
    QVERIFY(beijing->isHidden());
    QCOMPARE(beijing->checkState(0), Qt::Checked);
    field->clear();
    const std::vector<std::string> expected =
        chooser::segmentsIn({{kCountry, "江苏省", "南京市"}, {kCountry, "北京市"}}, chooser::kCarrierNames);
    // After both searches the choice holds the two places with the four carriers, exactly as if
    // they had been ticked in the full tree.
    QCOMPARE(tarvex::SegmentAtlas::builtIn().segments(dialog->choice()), expected);
    QCOMPARE(label("ChosenCount")->text(), chosenLine(expected.size()));
  }

  void startsFromTheGivenChoice() {
    const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
    AtlasChoice start;
    // Picks one city from each of two provinces by position, so the test names no place.
    start.cities = {atlas.provinces()[0].cities.front(), atlas.provinces()[9].cities.back()};
    start.unknownPlace = true;
    start.carriers = AtlasChoice::bit(tarvex::Carrier::Unicom) | AtlasChoice::bit(tarvex::Carrier::Broadnet);
    // The dialog gives its cities back in ascending order, and choices are compared as lists, so
    // the starting one has to be sorted as well.
    std::sort(start.cities.begin(), start.cities.end());
    show(start);
    QCOMPARE(dialog->choice(), start);
    QCOMPARE(chooser::carrierBox(dialog.get(), "中国移动")->isChecked(), false);
    QCOMPARE(chooser::carrierBox(dialog.get(), "中国联通")->isChecked(), true);
    QCOMPARE(chooser::carrierBox(dialog.get(), "中国电信")->isChecked(), false);
    QCOMPARE(chooser::carrierBox(dialog.get(), "中国广电")->isChecked(), true);
    QCOMPARE(label("ChosenCount")->text(), chosenLine(static_cast<std::size_t>(atlas.count(start))));
  }

  void tabReachesEveryControl() {
    AtlasChoice start;
    start.unknownPlace = true;  // the two buttons that need a choice take the focus too
    // Active, because focusWidget() follows the keyboard focus, which only an active window has.
    show(start, true);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch")));
    QStringList reached;
    // More steps than the twelve controls expected, so the focus comes round to some of them
    // again. Names already seen are skipped, and a control that is not in the list would show up
    // as an extra name and fail the compare.
    for (int i = 0; i < 17; ++i) {
      const QString name = QApplication::focusWidget()->objectName();
      if (!reached.contains(name)) reached << name;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList controls = {"PlaceSearch",    "PlaceTree",       "CarrierMobile", "CarrierUnicom",
                                  "CarrierTelecom", "CarrierBroadnet", "CarrierUnknown", "ImportButton",
                                  "ExportButton",   "ReplaceButton",   "AddButton",      "CancelButton"};
    // In the order they stand on the dialog.
    QCOMPARE(reached, controls);
  }

  void spaceTicksTheCurrentEntry() {
    show(AtlasChoice{}, true);
    QTreeWidget* t = chooser::tree(dialog.get());
    t->setFocus();
    QTRY_VERIFY(t->hasFocus());
    // Starts on 全国, which must already be open: only then does one press of Down lead to its first
    // child.
    QCOMPARE(t->currentItem(), chooser::entry(dialog.get(), {kCountry}));
    QTest::keyClick(t, Qt::Key_Down);  // the first province
    QTreeWidgetItem* first = chooser::entry(dialog.get(), {kCountry, "北京市"});
    QCOMPARE(t->currentItem(), first);
    QTest::keyClick(t, Qt::Key_Space);
    QCOMPARE(first->checkState(0), Qt::Checked);
    const std::size_t beijing = chooser::segmentsIn({{kCountry, "北京市"}}, chooser::kCarrierNames).size();
    QCOMPARE(label("ChosenCount")->text(), chosenLine(beijing));
    // A second press takes the tick back, and the count has to return to zero with it.
    QTest::keyClick(t, Qt::Key_Space);
    QCOMPARE(first->checkState(0), Qt::Unchecked);
    QCOMPARE(label("ChosenCount")->text(), chosenLine(0));
  }

  // 未知运营商 takes the segments with a place and no carrier: with it,
  // 北京市 counts what the engine gives for the place with any carrier
  // (what tarvex-cli --place 北京 takes); without it, the four carriers'.
  void unknownCarrierBox_data() {
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("beijing");
    // The two numbers differ by 997, the Beijing segments without a named carrier. Both are fixed
    // figures of the built-in data and have to be renewed when that data changes.
    QTest::newRow("all five") << true << 12951;
    QTest::newRow("the four") << false << 11954;
  }

  void unknownCarrierBox() {
    QFETCH(bool, ticked);
    QFETCH(int, beijing);
    const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
    show(chooser::kWindowDefault);
    QCheckBox* box = chooser::carrierBox(dialog.get(), chooser::kUnknownCarrier);
    QVERIFY(box != nullptr);
    QVERIFY(box->isChecked());
    if (!ticked) box->click();
    QTreeWidgetItem* item = chooser::entry(dialog.get(), {kCountry, "北京市"});
    item->setCheckState(0, Qt::Checked);

    // The choice wants the city's index, which is its distance from the start of the list.
    const auto city = std::find_if(atlas.cities().begin(), atlas.cities().end(),
                                   [](const tarvex::AtlasCity& c) { return c.name == "北京市"; });
    // Built without the dialog: one city, no unknown places, and a carrier mask that either takes
    // any carrier or only the four named ones. The dialog's count and segments are then held
    // against the engine's.
    const AtlasChoice engineChoice{{static_cast<int>(city - atlas.cities().begin())},
                                   false,
                                   ticked ? AtlasChoice::kAnyCarrier : AtlasChoice::kNamedCarriers};
    QCOMPARE(atlas.count(engineChoice), beijing);
    QCOMPARE(item->text(1), QString::number(beijing));
    QCOMPARE(label("ChosenCount")->text(), chosenLine(static_cast<std::size_t>(beijing)));
    QCOMPARE(PlaceChooserDialog::segmentsOf(*dialog->atlas(), dialog->choice()), atlas.segments(engineChoice));
  }

  // Within a province the cities stand by their count for the ticked
  // carriers, largest first (equal counts in the atlas's order), and move
  // when the boxes change.
  void cityOrder_data() {
    QTest::addColumn<QString>("province");
    QTest::addColumn<QStringList>("carriers");  // ticked
    // Fixed names guard against the test and the dialog sharing one wrong order. Where the list is
    // empty, only the order worked out from the counts is checked, since the compare then covers
    // zero entries.
    QTest::addColumn<QStringList>("first");     // the first cities, as seen in the data
    QTest::newRow("江苏省, 中国移动") << "江苏省" << QStringList{"中国移动"}
                                   << QStringList{"苏州市", "南京市", "无锡市", "徐州市", "南通市"};
    QTest::newRow("江苏省, every carrier") << "江苏省" << chooser::kEveryCarrier
                                        << QStringList{"苏州市", "南京市", "无锡市", "南通市", "徐州市"};
    QTest::newRow("江苏省, 未知运营商") << "江苏省" << QStringList{chooser::kUnknownCarrier}
                                     << QStringList{"淮安市", "苏州市", "南京市"};
    QTest::newRow("广东省, 中国电信") << "广东省" << QStringList{"中国电信"} << QStringList{};
    // With no carrier ticked each count is 0, so the whole province is one tie and has to stand in
    // the atlas's order.
    QTest::newRow("江苏省, no carrier") << "江苏省" << QStringList{} << QStringList{};
  }

  void cityOrder() {
    QFETCH(QString, province);
    QFETCH(QStringList, carriers);
    QFETCH(QStringList, first);
    show(chooser::kWindowDefault);
    for (const QString& carrier : chooser::kEveryCarrier) {
      chooser::carrierBox(dialog.get(), carrier)->setChecked(carriers.contains(carrier));
    }
    // Expected: the atlas's cities of the province (its own order breaks
    // ties) by the count a reading of every segment finds.
    const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
    const auto& atlasProvince = *std::find_if(atlas.provinces().begin(), atlas.provinces().end(),
                                              [&](const auto& p) { return chooser::name(p.name) == province; });
    const std::vector<std::size_t> counts = chooser::cityCounts(carriers);
    std::vector<std::pair<std::size_t, QString>> counted;
    for (const int c : atlasProvince.cities) {
      const std::size_t city = static_cast<std::size_t>(c);
      counted.emplace_back(counts[city], chooser::name(atlas.cities()[city].name));
    }
    // Has to be a stable sort: cities were added in the atlas's order, and equal counts must keep
    // it.
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList expected;
    QStringList expectedCounts;
    for (const auto& [count, city] : counted) {
      expected << city;
      expectedCounts << QString::number(count);
    }
    QTreeWidgetItem* item = chooser::entry(dialog.get(), {kCountry, province});
    QStringList seen;
    QStringList seenCounts;
    for (int i = 0; i < item->childCount(); ++i) {
      seen << item->child(i)->text(0);
      seenCounts << item->child(i)->text(1);
    }
    // Names and counts are compared as two lists in the same order, so a city that moved without
    // its number is caught.
    QCOMPARE(seen, expected);
    QCOMPARE(seenCounts, expectedCounts);
    QCOMPARE(seen.mid(0, first.size()), first);
  }

  // A re-order moves neither a tick, nor the current entry, nor what the
  // search hides or opens.
  void cityOrderKeepsTheState_data() {
    QTest::addColumn<QString>("text");  // in 查找
    QTest::newRow("no search") << "";
    QTest::newRow("the province") << "江苏";
    QTest::newRow("one city") << "南通";
    QTest::newRow("two places") << "海南";
  }

  void cityOrderKeepsTheState() {
    QFETCH(QString, text);
    show(chooser::kWindowDefault);
    QTreeWidget* t = chooser::tree(dialog.get());
    // These pointers are used again after the re-order, so the dialog has to move its entries and
    // may not build new ones.
    QTreeWidgetItem* nantong = chooser::entry(dialog.get(), {kCountry, "江苏省", "南通市"});
    QTreeWidgetItem* xuzhou = chooser::entry(dialog.get(), {kCountry, "江苏省", "徐州市"});
    QTreeWidgetItem* jiangsu = chooser::entry(dialog.get(), {kCountry, "江苏省"});
    nantong->setCheckState(0, Qt::Checked);
    chooser::entry(dialog.get(), {kCountry, "北京市"})->setCheckState(0, Qt::Checked);
    dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"))->setText(text);
    // A search opens provinces and sets the current entry by itself. Without one this is done by
    // hand, so that there is an open province and a current city to keep.
    if (text.isEmpty()) {
      jiangsu->setExpanded(true);
      t->setCurrentItem(nantong);
    }
    // Makes sure of the starting order, or the reversal checked later would prove nothing.
    QVERIFY(jiangsu->indexOfChild(nantong) < jiangsu->indexOfChild(xuzhou));
    // Takes down, as text, the current entry, what is hidden, what is open and what is selected.
    // The lists are sorted because the walk follows the order of the tree, which is the one thing
    // allowed to change.
    const auto state = [&] {
      QStringList hidden;
      QStringList open;
      for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) {
        const QString path = ((*it)->parent() != nullptr ? (*it)->parent()->text(0) + "/" : QString()) + (*it)->text(0);
        if ((*it)->isHidden()) hidden << path;
        if ((*it)->isExpanded()) open << path;
      }
      hidden.sort();
      open.sort();
      return QStringList{t->currentItem()->text(0), hidden.join(','), open.join(','),
                         t->selectedItems().value(0) != nullptr ? t->selectedItems().value(0)->text(0) : QString()};
    };
    const QStringList before = state();
    const AtlasChoice chosen = dialog->choice();

    // Each box starts ticked, so clicking the four others leaves 中国移动 alone and re-orders the
    // cities at each click.
    for (const QString& carrier : chooser::kEveryCarrier) {
      if (carrier != QStringLiteral("中国移动")) chooser::carrierBox(dialog.get(), carrier)->click();
    }
    QVERIFY(jiangsu->indexOfChild(xuzhou) < jiangsu->indexOfChild(nantong));  // 876 against 791
    QCOMPARE(state(), before);
    // Only the cities are compared, as the carriers of the choice have just been changed on
    // purpose.
    QCOMPARE(dialog->choice().cities, chosen.cities);
    QCOMPARE(nantong->checkState(0), Qt::Checked);
    QCOMPARE(xuzhou->checkState(0), Qt::Unchecked);
  }

  // Enter in 查找 goes to the first place found and never accepts: the
  // dialog stays open with its choice; without a match nothing moves.
  void enterInTheSearch_data() {
    QTest::addColumn<QString>("text");
    // A row with a path expects the focus in the tree afterwards; one without expects it to stay
    // in the field.
    QTest::addColumn<QStringList>("current");  // the path, empty: stays 全国
    QTest::addColumn<int>("key");
    QTest::newRow("a city") << "苏州" << QStringList{kCountry, "江苏省", "苏州市"} << int(Qt::Key_Return);
    QTest::newRow("a city, keypad Enter") << "苏州" << QStringList{kCountry, "江苏省", "苏州市"} << int(Qt::Key_Enter);
    QTest::newRow("a province") << "江苏" << QStringList{kCountry, "江苏省"} << int(Qt::Key_Return);
    // Both places match, and the one that stands first in the tree is taken.
    QTest::newRow("two places") << "海南" << QStringList{kCountry, "海南省"} << int(Qt::Key_Return);
    QTest::newRow("no match") << "xyz" << QStringList{} << int(Qt::Key_Return);
    QTest::newRow("nothing typed") << "" << QStringList{} << int(Qt::Key_Return);
  }

  void enterInTheSearch() {
    QFETCH(QString, text);
    QFETCH(QStringList, current);
    QFETCH(int, key);
    AtlasChoice start = chooser::kWindowDefault;
    // Without a chosen segment the default button would be disabled, and Enter could not accept
    // even if the field let it through.
    start.cities = {0};  // something chosen: the buttons are enabled
    show(start, true);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
    QTRY_VERIFY(field->hasFocus());
    QTreeWidget* t = chooser::tree(dialog.get());
    QTreeWidgetItem* before = t->currentItem();
    bool accepted = false;
    connect(dialog.get(), &QDialog::accepted, this, [&] { accepted = true; });
    field->setText(text);
    // The search has already made its first match current. Moving away first shows that it is
    // Enter that goes back there.
    if (!current.isEmpty()) t->setCurrentItem(chooser::entry(dialog.get(), {kCountry, "北京市"}));  // moved away

    QTest::keyClick(field, Qt::Key(key));
    QVERIFY(!accepted);
    QVERIFY(dialog->isVisible());
    // Rejected is also the result of a dialog not yet finished, so this and the two checks above
    // together say that it is still open.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(dialog->choice(), start);
    if (current.isEmpty()) {
      QCOMPARE(t->currentItem(), before);
      QVERIFY(field->hasFocus());
    } else {
      QCOMPARE(t->currentItem(), chooser::entry(dialog.get(), current));
      QVERIFY(!t->currentItem()->isHidden());
      QTRY_VERIFY(t->hasFocus());  // Space ticks it next
    }
    QCOMPARE(field->text(), text);
    // Enter outside 查找 still adds.
    t->setFocus();
    QTRY_VERIFY(t->hasFocus());
    QTest::keyClick(t, Qt::Key_Return);
    QVERIFY(accepted);
    QCOMPARE(dialog->fill(), tarvex::ui::EditorFill::Add);
  }

  // Space never ticks what the tree does not show.
  void spaceOnAHiddenEntry_data() {
    QTest::addColumn<QString>("text");         // in 查找
    QTest::addColumn<QStringList>("current");  // made current; empty: left as the search leaves it
    QTest::newRow("no match, Tab, Space") << "xyz" << QStringList{};
    QTest::newRow("a place the search hides") << "南京" << QStringList{kCountry, "北京市"};
    QTest::newRow("a city of a closed province") << "" << QStringList{kCountry, "江苏省", "南京市"};
  }

  void spaceOnAHiddenEntry() {
    QFETCH(QString, text);
    QFETCH(QStringList, current);
    show(chooser::kWindowDefault, true);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
    QTRY_VERIFY(field->hasFocus());
    QTreeWidget* t = chooser::tree(dialog.get());
    // Sent as committed input-method text, the way Chinese is typed, as key clicks could not
    // produce these characters.
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(field, &typed);
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(t->hasFocus());
    if (!current.isEmpty()) {
      // NoUpdate moves the current entry without selecting it, which gives a current entry that
      // the user cannot see.
      t->setCurrentItem(chooser::entry(dialog.get(), current), 0, QItemSelectionModel::NoUpdate);
      // Closing comes last, because making the city current can scroll to it and open its province
      // again.
      if (text.isEmpty()) chooser::entry(dialog.get(), {kCountry, "江苏省"})->setExpanded(false);
    }
    // Whatever is current by now must stay unticked, including the entry a search without a match
    // leaves behind.
    QTreeWidgetItem* item = t->currentItem();
    QVERIFY(item != nullptr);
    QTest::keyClick(t, Qt::Key_Space);
    QCOMPARE(item->checkState(0), Qt::Unchecked);
    QCOMPARE(dialog->choice(), chooser::kWindowDefault);
    QCOMPARE(label("ChosenCount")->text(), chosenLine(0));
  }

  // The dialog grows for the "没有找到…" line and gives that room back when
  // the line goes, unless it was sized by hand meanwhile.
  void sizeAfterTheNoMatchLine_data() {
    QTest::addColumn<QString>("then");  // typed after the line showed
    QTest::addColumn<int>("sizedBy");   // pixels the dialog was made taller meanwhile
    QTest::newRow("cleared") << "" << 0;
    QTest::newRow("a place found") << "南京" << 0;
    QTest::newRow("sized by hand meanwhile") << "" << 40;
  }

  void sizeAfterTheNoMatchLine() {
    QFETCH(QString, then);
    QFETCH(int, sizedBy);
    show(chooser::kWindowDefault);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
    const QSize before = dialog->size();
    field->setText(QStringLiteral("xyz"));
    QVERIFY(label("NoMatch")->isVisible());
    // The room for the line may come only with a later layout pass, so its height is waited for
    // before any size is noted.
    QTRY_VERIFY(label("NoMatch")->height() >= label("NoMatch")->sizeHint().height());
    QVERIFY(dialog->height() >= before.height());
    if (sizedBy > 0) dialog->resize(dialog->width(), dialog->height() + sizedBy);
    const QSize sized = dialog->size();
    // The line is already showing, so a second search without a match may not add its height
    // again.
    field->setText(QStringLiteral("xyzw"));  // still nothing: no second growth
    QCOMPARE(dialog->size(), sized);

    field->setText(then);
    QVERIFY(!label("NoMatch")->isVisible());
    // Untouched, the dialog returns to its first size. Made 40 pixels taller by hand, it keeps
    // that size in full and does not give back the room for the line.
    QCOMPARE(dialog->size(), sizedBy > 0 ? sized : before);
    // And the next time alike.
    field->setText(QStringLiteral("xyz"));
    field->clear();
    QCOMPARE(dialog->size(), sizedBy > 0 ? sized : before);
  }

  // Enter adds: the default button.
  void addIsTheDefault() {
    // Only one button can answer Enter, and it is the one that keeps the editor's text, not the
    // one that replaces it.
    show(AtlasChoice{});
    QVERIFY(button("AddButton")->isDefault());
    QVERIFY(!button("ReplaceButton")->isDefault());
  }

  void accessibleNames_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("search") << "PlaceSearch" << "查找";
    QTest::newRow("tree") << "PlaceTree" << "归属地";
    QTest::newRow("中国移动") << "CarrierMobile" << "中国移动";
    QTest::newRow("中国联通") << "CarrierUnicom" << "中国联通";
    QTest::newRow("中国电信") << "CarrierTelecom" << "中国电信";
    QTest::newRow("中国广电") << "CarrierBroadnet" << "中国广电";
    QTest::newRow("未知运营商") << "CarrierUnknown" << "未知运营商";
    QTest::newRow("replace") << "ReplaceButton" << "替换编辑框内容";
    QTest::newRow("add") << "AddButton" << "添加到编辑框";
    QTest::newRow("cancel") << "CancelButton" << "取消";
    QTest::newRow("import") << "ImportButton" << "导入归属地数据";
    QTest::newRow("export") << "ExportButton" << "导出归属地数据";
    // Found by name whether or not it is on view, so its name is checked even though
    // tabReachesEveryControl() does not expect to stop at it.
    QTest::newRow("restore") << "RestoreButton" << "恢复内置数据";
  }

  void accessibleNames() {
    QFETCH(QString, object);
    QFETCH(QString, name);
    show(AtlasChoice{});
    auto* widget = dialog->findChild<QWidget*>(object);
    QVERIFY(widget != nullptr);
    QCOMPARE(spokenName(widget), name);
  }

  // Title, the data's version, the window's font, a size of its own with
  // every text whole and room for a list of places.
  void looks() {
    show(AtlasChoice{});
    QCOMPARE(dialog->windowTitle(), QStringLiteral("按归属地选择号码段"));
    // Put together from the atlas's own version, so new data needs no change here; the check after
    // it holds the fixed part of the wording.
    QCOMPARE(label("DataLabel")->text(),
             QStringLiteral("归属地数据：libphonenumber %1（含更正）")
                 .arg(QString::fromUtf8(tarvex::SegmentAtlas::dataVersion().data(),
                                        static_cast<qsizetype>(tarvex::SegmentAtlas::dataVersion().size()))));
    QVERIFY(label("DataLabel")->text().contains(QStringLiteral("libphonenumber")));
    QCOMPARE(dialog->font().families(), form->font().families());
    QCOMPARE(dialog->font().pixelSize(), form->font().pixelSize());
    QVERIFY(label("DataLabel")->font().pixelSize() < form->font().pixelSize());

    QVERIFY(dialog->size() != form->size());
    // The dialog fits if enlarging it to cover the screen area adds nothing: 600 x 700 on 1920 x
    // 1080 gives 1920 x 1080 again, while a height of 1200 would give 1920 x 1200 and fail.
    QVERIFY(dialog->screen()->availableGeometry().size().expandedTo(dialog->size()) ==
            dialog->screen()->availableGeometry().size());
    QStringList clipped;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
      const QString text = shownText(w);
      // Widgets that are not shown are passed over, as the layout may never have given them a
      // size.
      if (text.isEmpty() || !w->isVisibleTo(dialog.get())) continue;
      // Collected instead of checked one by one, so that a failure lists each text that is cut
      // off.
      if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()) clipped << text;
    }
    QCOMPARE(clipped, QStringList());
    QTreeWidget* t = chooser::tree(dialog.get());
    // Measured with the height of the first row, so the rule of fifteen visible entries holds for
    // any font size.
    QVERIFY(t->viewport()->height() >= 15 * t->visualItemRect(t->topLevelItem(0)).height());
    QVERIFY(t->columnWidth(1) >= t->fontMetrics().horizontalAdvance(QStringLiteral("519000")));
  }

 private:
  // The dialog gets the window's segment data and has the window as parent. It is shown rather
  // than executed, so the test goes on while it is open. Tests that send keys or look at the focus
  // pass true, since being exposed does not yet make a window active.
  void show(const AtlasChoice& start, bool active = false) {
    dialog = std::make_unique<PlaceChooserDialog>(start, form->segmentData(), form.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    if (active) {
      dialog->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    }
  }
  // Gives nullptr for a name the dialog does not have, and callers use the result at once, so
  // object names here and in the dialog must agree.
  QLabel* label(const char* name) { return dialog->findChild<QLabel*>(QString::fromLatin1(name)); }
  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }

  // Filled by show() and emptied by cleanup(), so nothing is carried over from one data row to the
  // next.
  std::unique_ptr<PlaceChooserDialog> dialog;
};

QTEST_MAIN(PlaceChooserTest)
#include "PlaceChooserTest.moc"
