// What a screen reader hears for each field of the window: the accessible
// name Qt hands to the accessibility bridge, before and after the counts
// are shown.

#include <QAccessible>
#include <QTest>

#include "tests/support/SpokenName.h"
#include "tests/support/WindowFixture.h"
#include "ui/PanelStatusBar.h"
#include "ui/Unit1.h"

class AccessibleNamesTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() { closeWindow(); }

  void names_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("countShown");  // put into a status panel first; "" for none
    QTest::addColumn<QString>("name");
    QTest::newRow("Edit1") << "Edit1" << "" << "待处理的手机号码数据文件";
    QTest::newRow("Edit2") << "Edit2" << "" << "待筛选手机号码段列表文件";
    QTest::newRow("Memo1") << "Memo1" << "" << "号码段列表";
    QTest::newRow("ProgressBar1") << "ProgressBar1" << "" << "处理进度";
    QTest::newRow("numbers count, empty") << "StatusPanel1" << "" << "待处理总数：";
    QTest::newRow("numbers count") << "StatusPanel1" << "1200" << "待处理总数：1200";
    QTest::newRow("segment count") << "StatusPanel3" << "2" << "号码段总数：2";
    QTest::newRow("match count") << "StatusPanel5" << "0" << "符合条件数：0";
    QTest::newRow("caption panel") << "StatusPanel0" << "" << "待处理总数：";
  }

  void names() {
    QFETCH(QString, object);
    QFETCH(QString, countShown);
    QFETCH(QString, name);
    auto* widget = form->findChild<QWidget*>(object);
    QVERIFY(widget);
    if (!countShown.isEmpty()) {
      const int panel = object.right(1).toInt();
      form->StatusBar1->setPanelText(panel, countShown);
      QCOMPARE(form->StatusBar1->panelText(panel), countShown);  // the look: the bare count
    }
    QCOMPARE(spokenName(widget), name);
  }
};

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
