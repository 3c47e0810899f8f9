// The place chooser as the window runs it: opened by Ctrl+G from every
// field and from the segment editor's context menu (Qt's own menu with the
// chooser after it); 替换编辑框内容 and 添加到编辑框 on the editor, each one undo
// step; 取消 changing nothing; the last accepted choice coming back; a
// choice made with the keyboard alone; and Enter in 查找 adding nothing.

#include <algorithm>
#include <functional>
#include <memory>

#include <QAction>
#include <QFile>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "tests/support/DialogDriver.h"
#include "tests/support/MenuEntries.h"
#include "PlaceChooserDriver.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/PlaceChooserDialog.h"
#include "ui/Unit1.h"

using tarvex::AtlasChoice;
using tarvex::ui::PlaceChooserDialog;

namespace {

const QString kCountry = QStringLiteral("全国");
const QString kDefaultSegments = QStringLiteral("1381503\n1391503");

void click(QWidget* dialog, const char* button) {
  dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

void tick(QWidget* dialog, const QStringList& path) {
  chooser::entry(dialog, path)->setCheckState(0, Qt::Checked);
}

// The city with the fewest segments that still has three or more (in a
// province of several cities), for small editor texts.
QStringList smallCity() {
  const tarvex::SegmentAtlas& atlas = tarvex::SegmentAtlas::builtIn();
  std::vector<int> counts(atlas.cities().size(), 0);
  for (std::int32_t s = tarvex::SegmentAtlas::kFirstSegment; s <= tarvex::SegmentAtlas::kLastSegment; ++s) {
    const tarvex::SegmentPlace place = atlas.at(s);
    if (place.city >= 0 && place.carrier != tarvex::Carrier::Unknown) ++counts[static_cast<std::size_t>(place.city)];
  }
  int best = -1;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    const auto& province = atlas.provinces()[static_cast<std::size_t>(atlas.cities()[c].province)];
    if (province.cities.size() < 2 || counts[c] < 3) continue;
    if (best < 0 || counts[c] < counts[static_cast<std::size_t>(best)]) best = static_cast<int>(c);
  }
  const auto& city = atlas.cities()[static_cast<std::size_t>(best)];
  return {kCountry, chooser::name(atlas.provinces()[static_cast<std::size_t>(city.province)].name),
          chooser::name(city.name)};
}

}  // namespace

class PlaceChooserWindowTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(Shown::Active); }
  void cleanup() { closeWindow(); }

  void ctrlGOpensTheChooser_data() {
    QTest::addColumn<QString>("focus");
    for (const char* focus : {"Edit1", "Edit2", "Memo1"}) QTest::newRow(focus) << focus;
  }

  void ctrlGOpensTheChooser() {
    QFETCH(QString, focus);
    auto* target = form->findChild<QWidget*>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    const QString edit1 = form->Edit1->text();
    bool modalToTheWindow = false;
    const bool ran = runChooser([&] { QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier); },
                                [&](PlaceChooserDialog* d) {
                                  modalToTheWindow = d->isModal() && d->parentWidget() == form.get();
                                  click(d, "CancelButton");
                                });
    QVERIFY(ran);
    QVERIFY(modalToTheWindow);
    QCOMPARE(form->Edit1->text(), edit1);  // no "g" typed anywhere
    QCOMPARE(form->Memo1->toPlainText(), kDefaultSegments);
  }

  void editorTooltipNamesTheWay() {
    QCOMPARE(form->PlaceChooserAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    QVERIFY(form->Memo1->toolTip().contains(QStringLiteral("Ctrl+G")));
    QVERIFY(form->Memo1->toolTip().contains(QStringLiteral("右键")));
    QVERIFY(form->Memo1->toolTip().contains(QStringLiteral("按归属地选择号码段")));
  }

  void contextMenu_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
  }

  // Qt's own actions stay as they are, in their order; the chooser comes
  // after a separator and opens the dialog.
  void contextMenu() {
    QFETCH(bool, byKeyboard);
    const QStringList standard = menuEntries(*std::unique_ptr<QMenu>(form->Memo1->createStandardContextMenu()));
    for (const char* qtAction : {"edit-undo", "edit-cut", "edit-copy", "edit-paste", "select-all"}) {
      QVERIFY(!standard.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QLatin1String(qtAction)))).isEmpty());
    }

    QStringList shown;
    bool opened = false;
    DialogDriver driver;
    driver.whenShown([] { return QApplication::activePopupWidget(); }, [&](QWidget* w) {
      auto* menu = qobject_cast<QMenu*>(w);
      QVERIFY(menu != nullptr);
      shown = menuEntries(*menu);
      menu->setActiveAction(form->PlaceChooserAction);
      driver.whenShown([] { return QApplication::activeModalWidget(); }, [&](QWidget* d) {
        opened = qobject_cast<PlaceChooserDialog*>(d) != nullptr;
        d->close();
      });
      QTest::keyClick(menu, Qt::Key_Return);
    });
    form->Memo1->setFocus();
    QTRY_VERIFY(form->Memo1->hasFocus());
    const QPoint at(10, 10);
    if (byKeyboard) {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, at, form->Memo1->mapToGlobal(at));
      QApplication::sendEvent(form->Memo1, &event);
    } else {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Memo1->viewport()->mapToGlobal(at));
      QApplication::sendEvent(form->Memo1->viewport(), &event);
    }
    QTRY_VERIFY(opened);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(driver.leftOpen, QStringList());
    const QStringList ours = {"-", "PlaceChooserAction 按归属地选择号码段…"};
    QCOMPARE(shown, standard + ours);
    QCOMPARE(form->Memo1->toPlainText(), kDefaultSegments);
  }

  // The editor holds exactly the chosen segments, the caret at the top. A
  // choice of thousands is one undo step; so are half a million (the whole
  // country), which come as a new document built beside the window.
  void replace_data() {
    QTest::addColumn<QList<QStringList>>("places");
    QTest::addColumn<QStringList>("carriers");  // the ones left ticked
    QTest::newRow("Nanjing, three carriers") << QList<QStringList>{{kCountry, "江苏省", "南京市"}}
                                             << QStringList{"中国联通", "中国电信", "中国广电"};
    QTest::newRow("the whole country, every carrier") << QList<QStringList>{{kCountry}} << chooser::kEveryCarrier;
  }

  void replace() {
    QFETCH(QList<QStringList>, places);
    QFETCH(QStringList, carriers);
    const bool ran = runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      for (const QStringList& place : places) tick(d, place);
      for (const QString& carrier : chooser::kEveryCarrier) {
        if (!carriers.contains(carrier)) chooser::carrierBox(d, carrier)->click();
      }
      click(d, "ReplaceButton");
    });
    QVERIFY(ran);
    const std::vector<std::string> expected = chooser::segmentsIn(places, carriers);
    QVERIFY(expected.size() > 1000);
    QCOMPARE(form->Memo1->toPlainText(), chooser::lines(expected));
    QCOMPARE(form->Memo1->textCursor().position(), 0);
    form->Memo1->undo();
    QTRY_COMPARE(form->Memo1->toPlainText(), kDefaultSegments);
    // The editor goes on as before: typing lands in it.
    QTest::keyClicks(form->Memo1, "1");
    QVERIFY(form->Memo1->toPlainText().startsWith(QLatin1Char('1')));
  }

  void add_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const std::vector<std::string> chosen = chooser::segmentsIn({smallCity()}, chooser::kEveryCarrier);
    QVERIFY(chosen.size() >= 3);
    const QString first = QString::fromStdString(chosen.front());
    const QString all = chooser::lines(chosen);
    const QString rest = chooser::lines({chosen.begin() + 1, chosen.end()});
    QStringList reversed = all.split('\n');
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("empty editor") << "" << all;
    QTest::newRow("no line break at the end") << "1381503\n" + first << "1381503\n" + first + "\n" + rest;
    QTest::newRow("a line break at the end") << "1381503\n" + first + "\n" << "1381503\n" + first + "\n" + rest;
    QTest::newRow("a present segment first") << first + "\n1381503" << first + "\n1381503\n" + rest;
    QTest::newRow("a line with a blank is another line") << first + " " << first + " \n" + all;
    QTest::newRow("all present, another order") << reversed.join('\n') << reversed.join('\n');
  }

  // The segments not already a line of the editor go after its last line,
  // no empty line between; one undo brings back what it held.
  void add() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    form->Memo1->setPlainText(before);
    const QStringList city = smallCity();
    const bool ran = runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      tick(d, city);
      click(d, "AddButton");
    });
    QVERIFY(ran);
    QCOMPARE(form->Memo1->toPlainText(), after);
    form->Memo1->undo();
    QCOMPARE(form->Memo1->toPlainText(), before);
  }

  // Neither the editor nor its undo history nor the remembered choice.
  void cancelChangesNothing() {
    const int undoSteps = form->Memo1->document()->availableUndoSteps();
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      tick(d, {kCountry});
      chooser::carrierBox(d, "中国电信")->click();
      click(d, "CancelButton");
    }));
    QCOMPARE(form->Memo1->toPlainText(), kDefaultSegments);
    QCOMPARE(form->Memo1->document()->availableUndoSteps(), undoSteps);
    AtlasChoice reopened{{}, true, 0};
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); },
                       [&](PlaceChooserDialog* d) { reopened = d->choice(); }));
    QCOMPARE(reopened, chooser::kWindowDefault);
  }

  // From the first visit's default to each accepted choice in turn; a
  // cancelled visit is forgotten.
  void lastChoiceComesBack() {
    AtlasChoice first{{}, true, 0};
    AtlasChoice accepted;
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      first = d->choice();
      tick(d, {kCountry, "江苏省"});
      tick(d, {kCountry, "未知归属地"});
      chooser::carrierBox(d, "中国广电")->click();
      accepted = d->choice();
      click(d, "ReplaceButton");
    }));
    QCOMPARE(first, chooser::kWindowDefault);
    QVERIFY(!accepted.cities.empty() && accepted.unknownPlace);

    AtlasChoice second;
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      QCOMPARE(d->choice(), accepted);
      QCOMPARE(chooser::entry(d, {kCountry, "江苏省"})->checkState(0), Qt::Checked);
      QVERIFY(!chooser::carrierBox(d, "中国广电")->isChecked());
      chooser::entry(d, {kCountry, "江苏省"})->setCheckState(0, Qt::Unchecked);
      tick(d, {kCountry, "北京市"});
      second = d->choice();
      click(d, "AddButton");
    }));
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      QCOMPARE(d->choice(), second);
      tick(d, {kCountry});
      click(d, "CancelButton");
    }));
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
      QCOMPARE(d->choice(), second);
    }));
  }

  // Ctrl+G, a name typed into the search field, Tab or Enter to the place
  // found, Space, Enter: its segments are added.
  void keyboardOnly_data() {
    QTest::addColumn<int>("toThePlace");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Enter") << int(Qt::Key_Return);
  }

  void keyboardOnly() {
    QFETCH(int, toThePlace);
    form->Memo1->setFocus();
    QTRY_VERIFY(form->Memo1->hasFocus());
    const bool ran = runChooser([this] { QTest::keyClick(form->Memo1, Qt::Key_G, Qt::ControlModifier); },
                                [&](PlaceChooserDialog* d) {
                                  QApplication::setActiveWindow(d);
                                  QTRY_VERIFY(QApplication::focusWidget() != nullptr);
                                  // What an input method hands over once the name is composed.
                                  QInputMethodEvent composed;
                                  composed.setCommitString(QStringLiteral("江苏南京"));
                                  QApplication::sendEvent(QApplication::focusWidget(), &composed);
                                  QTest::keyClick(QApplication::focusWidget(), Qt::Key(toThePlace));
                                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                                  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                                });
    QVERIFY(ran);
    const std::vector<std::string> nanjing =
        chooser::segmentsIn({{kCountry, "江苏省", "南京市"}}, chooser::kEveryCarrier);
    QCOMPARE(form->Memo1->toPlainText(), kDefaultSegments + "\n" + chooser::lines(nanjing));
  }

  // With 南京 remembered, a name typed into 查找 and Enter: the dialog
  // stays open on the first place found (or where it was, without one),
  // and nothing reaches the editor.
  void enterInTheSearchAddsNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("current");  // empty: no place found
    QTest::newRow("a place found") << "苏州" << QStringList{kCountry, "江苏省", "苏州市"};
    QTest::newRow("no place found") << "xyz" << QStringList{};
  }

  void enterInTheSearchAddsNothing() {
    QFETCH(QString, text);
    QFETCH(QStringList, current);
    QVERIFY(runChooser([this] { form->PlaceChooserAction->trigger(); }, [](PlaceChooserDialog* d) {
      tick(d, {kCountry, "江苏省", "南京市"});
      click(d, "ReplaceButton");
    }));
    const QString nanjing = form->Memo1->toPlainText();
    const int undoSteps = form->Memo1->document()->availableUndoSteps();

    bool stayedOpen = false;
    QTreeWidgetItem* after = nullptr;
    QTreeWidgetItem* wanted = nullptr;
    QTreeWidgetItem* before = nullptr;
    const bool ran = runChooser([this] { form->PlaceChooserAction->trigger(); },
                                [&](PlaceChooserDialog* d) {
                                  QApplication::setActiveWindow(d);
                                  auto* field = d->findChild<QLineEdit*>(QStringLiteral("PlaceSearch"));
                                  QTRY_VERIFY(field->hasFocus());
                                  QInputMethodEvent composed;
                                  composed.setCommitString(text);
                                  QApplication::sendEvent(field, &composed);
                                  before = chooser::tree(d)->currentItem();
                                  QTest::keyClick(field, Qt::Key_Return);
                                  QTest::qWait(50);  // a queued accept would have run
                                  stayedOpen = d->isVisible() && QApplication::activeModalWidget() == d;
                                  after = chooser::tree(d)->currentItem();
                                  wanted = current.isEmpty() ? before : chooser::entry(d, current);
                                });
    QVERIFY(ran);
    QVERIFY(stayedOpen);
    QVERIFY(after != nullptr);
    QCOMPARE(after, wanted);
    QCOMPARE(form->Memo1->toPlainText(), nanjing);
    QCOMPARE(form->Memo1->document()->availableUndoSteps(), undoSteps);
  }

  // Two runs, each with the chooser's choice put in place of the editor's
  // text: the second runs the second choice alone, whatever the first ran.
  void eachRunRunsTheChosenSegments() {
    const auto mobileOf = [](const QStringList& place) {
      return chooser::segmentsIn({place}, {QStringLiteral("中国移动")});
    };
    const QStringList beijing{kCountry, "北京市"};
    const QStringList nanjing{kCountry, "江苏省", "南京市"};
    const std::vector<std::string> inBeijing = mobileOf(beijing);
    const std::vector<std::string> inNanjing = mobileOf(nanjing);
    // A number of each city's first and last segment, and one of neither.
    const std::string b1 = inBeijing.front() + "0001", b2 = inBeijing.back() + "0002";
    const std::string n1 = inNanjing.front() + "0003", n2 = inNanjing.back() + "0004";
    QVERIFY(writeBytes(path("numbers.txt"),
                       QByteArray::fromStdString(b1 + "\r\n" + n1 + "\r\n13000000005\r\n" + n2 + "\r\n" + b2 + "\r\n")));
    form->Edit1->setText(path("numbers.txt"));

    const auto chooseMobile = [this](const QStringList& place) {
      return runChooser([this] { form->PlaceChooserAction->trigger(); }, [&](PlaceChooserDialog* d) {
        // The dialog starts from the last choice: nothing else stays ticked.
        chooser::entry(d, {kCountry})->setCheckState(0, Qt::Unchecked);
        tick(d, place);
        for (const QString& carrier : chooser::kEveryCarrier) {
          chooser::carrierBox(d, carrier)->setChecked(carrier == QStringLiteral("中国移动"));
        }
        click(d, "ReplaceButton");
      });
    };
    QVERIFY(chooseMobile(beijing));
    QCOMPARE(run->start(path("a.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(3), QString::number(inBeijing.size()));
    QCOMPARE(readBytes(path("a.txt")), QByteArray::fromStdString(b1 + "\r\n" + b2 + "\r\n"));

    QVERIFY(chooseMobile(nanjing));
    QCOMPARE(form->Memo1->document()->blockCount(), static_cast<int>(inNanjing.size()));
    QCOMPARE(run->start(path("b.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(3), QString::number(inNanjing.size()));
    QCOMPARE(readBytes(path("b.txt")), QByteArray::fromStdString(n1 + "\r\n" + n2 + "\r\n"));

    // An emptied editor runs no segment at all.
    form->Memo1->clear();
    QCOMPARE(run->start(path("c.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("0"));
    QCOMPARE(errors->texts, QStringList{QStringLiteral("List index out of bounds (0)")});
    QVERIFY(!QFile::exists(path("c.txt")));
  }

 private:
  // Opens the chooser with `open` and runs `answer` on it inside its exec
  // loop; whatever the answer leaves open is cancelled. True when the
  // chooser showed and is gone again.
  bool runChooser(const std::function<void()>& open, const std::function<void(PlaceChooserDialog*)>& answer) {
    bool answered = false;
    DialogDriver driver;
    driver.whenShown([] { return qobject_cast<PlaceChooserDialog*>(QApplication::activeModalWidget()); },
                     [&](QWidget* w) {
                       auto* d = static_cast<PlaceChooserDialog*>(w);
                       answer(d);
                       answered = true;
                       if (d->isVisible()) d->reject();
                     });
    open();
    if (!QTest::qWaitFor([&] { return answered && QApplication::activeModalWidget() == nullptr; })) return false;
    return driver.leftOpen.isEmpty();
  }
};

QTEST_MAIN(PlaceChooserWindowTest)
#include "PlaceChooserWindowTest.moc"
