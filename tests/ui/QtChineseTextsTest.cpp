// Qt's own texts read Chinese from the translation built into the program,
// whatever the system has installed: the editors' standard context menus
// and a message box's buttons.

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/QtChineseTexts.h"

namespace {

// Installs the translation once, then builds real Qt widgets without showing them and checks the
// labels Qt gives their menu entries and buttons.
QStringList actionTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* action : menu->actions()) {
    // Qt may append the shortcut after a tab: "撤消(&U)\tCtrl+Z" gives "撤消(&U)". Left in, "Ctrl"
    // would trip the Latin-letter check in editorMenus.
    if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
  }
  // The caller owns a standard context menu, so it is freed here, once the texts are copied.
  delete menu;
  return texts;
}

}  // namespace

class QtChineseTextsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests; if it fails, QTest skips them.
  void initTestCase() { QVERIFY(tarvex::ui::installQtChineseTexts()); }

  void editorMenus_data() {
    QTest::addColumn<QString>("editor");
    QTest::newRow("path box") << QStringLiteral("line");
    QTest::newRow("segment editor") << QStringLiteral("plain");
  }

  void editorMenus() {
    QFETCH(QString, editor);
    QStringList texts;
    if (editor == QLatin1String("line")) {
      QLineEdit edit;
      texts = actionTexts(edit.createStandardContextMenu());
    } else {
      QPlainTextEdit edit;
      texts = actionTexts(edit.createStandardContextMenu());
    }
    // Also guards first() below, which needs a non-empty list.
    QVERIFY2(texts.size() >= 6, qPrintable(texts.join(QLatin1Char('|'))));
    QCOMPARE(texts.first(), QStringLiteral("撤消(&U)"));  // Qt's own wording
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(QLatin1Char('|'))));
    for (const QString& text : texts) {
      // Three Latin letters in a row mean an untranslated word; a mnemonic such as "(&U)" has one
      // and passes.
      QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(text));
    }
  }

  void messageBoxButtons() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The whole label is compared, so an added mnemonic would fail too.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  }
};

QTEST_MAIN(QtChineseTextsTest)
#include "QtChineseTextsTest.moc"
