// The window as it opens: every control's name, class, text and place, what
// grows with the window, the initial state, the focus order, the skin, the
// pictures, the program icon and path drops (on the path fields and on the
// segment editor).

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include "run/RunController.h"
#include "tests/support/WindowFixture.h"
#include "ui/PanelStatusBar.h"
#include "ui/ProgramIcon.h"
#include "ui/Unit1.h"

namespace {

// Compares a newly opened window with literal expectations: geometry at two sizes, grabbed pixels,
// focus moves and hand-made drag events. The _data functions supply rows, and the test of the same
// name fetches one row at a time. Since init() and cleanup() run around every row, a test may
// resize, edit or even destroy the form without affecting the next one. Checks that follow a
// resize retry, because the layout may settle only after events have been processed.
constexpr QSize kInitialSize(654, 430);
// 200 wider and 100 taller than the initial size. The extra height goes to Memo1 alone, from 233
// to 333; what lies below it only moves down.
constexpr QSize kGrownSize(854, 530);

// Frames, the progress bar and the status bar match none of the casts and give a null string,
// which compares equal to the "" in their rows. The push button and the tool buttons share the
// QAbstractButton cast.
QString textOf(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  return {};
}

// Both sides of a comparison are brought to one pixel format, because QImage equality looks at the
// format as well as the pixels.
QImage image(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// Mean HSL lightness, from 0 to 1, of the pixels that are not fully transparent, so an empty
// background does not pull the result down. One white and one black opaque pixel among transparent
// ones give 0.5. A half-transparent pixel counts as much as an opaque one.
double lightness(const QImage& image) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) {
        sum += QColor(image.pixel(x, y)).lightnessF();
        ++n;
      }
  // A null or wholly transparent image has no pixels to average and gives 0 instead of a division
  // by zero.
  return n ? sum / n : 0;
}

}  // namespace

// QObject has to stay the first base class, as moc requires. The fixture supplies `form`, which
// the tests reach directly.
class MainWindowTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() { closeWindow(); }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("initial");  // in the parent, window at 654 x 430
    QTest::addColumn<QRect>("grown");    // window at 854 x 530
    // The control's name serves both as the row's tag and as the object name to look up.
    const auto row = [](const char* name, const char* cls, const QString& text, QRect a, QRect b) {
      QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(cls) << text << a << b;
    };
    // The docked strips stack without gaps: 49 + 94 + 233 + 19 + 16 + 19 = 430. In the grown
    // window only the third term changes, to 333, which makes 530. A new height for one strip
    // therefore shifts the top of every strip below it, in both columns.
    row("Panel1", "QFrame", "", {0, 0, 654, 49}, {0, 0, 854, 49});
    row("SpeedButton1", "QToolButton", "开始处理号码数据文件", {8, 11, 153, 30}, {8, 11, 153, 30});
    row("SpeedButton4", "QToolButton", "停止", {168, 11, 73, 30}, {168, 11, 73, 30});
    row("SpeedButton6", "QToolButton", "软件主页", {248, 11, 89, 30}, {248, 11, 89, 30});
    row("Panel3", "QFrame", "", {0, 49, 654, 94}, {0, 49, 854, 94});
    row("SpeedButton2", "QToolButton", "待处理的手机号码数据文件", {8, 15, 169, 25}, {8, 15, 169, 25});
    row("SpeedButton3", "QToolButton", "待筛选手机号码段列表文件", {8, 55, 169, 25}, {8, 55, 169, 25});
    row("Edit1", "QLineEdit", "", {193, 16, 456, 20}, {193, 16, 656, 20});
    row("Edit2", "QLineEdit", "", {193, 56, 456, 20}, {193, 56, 656, 20});
    row("Memo1", "QPlainTextEdit", "1381503\n1391503", {0, 143, 654, 233}, {0, 143, 854, 333});
    row("Panel2", "QFrame", "", {0, 376, 654, 19}, {0, 476, 854, 19});
    row("Label1", "QLabel", "0", {1, 1, 652, 17}, {1, 1, 852, 17});
    row("ProgressBar1", "QProgressBar", "", {0, 395, 654, 16}, {0, 495, 854, 16});
    row("StatusBar1", "QStatusBar", "", {0, 411, 654, 19}, {0, 511, 854, 19});
    // Button1 keeps its place at both sizes. It is hidden, but its geometry is still checked.
    row("Button1", "QPushButton", "处理", {464, 272, 75, 25}, {464, 272, 75, 25});
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QByteArray, className);
    QFETCH(QString, text);
    QFETCH(QRect, initial);
    QFETCH(QRect, grown);

    QWidget* w = form->findChild<QWidget*>(name);
    QVERIFY(w != nullptr);
    // inherits() also accepts subclasses, so a control may be a custom class derived from the one
    // named in the row.
    QVERIFY2(w->inherits(className), w->metaObject()->className());
    QCOMPARE(textOf(w), text);
    // Docked controls sit in a client area that starts at the window's corner.
    QCOMPARE(form->size(), kInitialSize);
    QCOMPARE(form->ClientArea->pos(), QPoint(0, 0));
    QCOMPARE(w->geometry(), initial);
    form->resize(kGrownSize);
    QTRY_COMPARE(w->geometry(), grown);
  }

  // Each left edge is the sum of the widths before it, for example 80 + 60 = 140 for panel 2. The
  // last panel takes what remains: 420 + 234 = 654. It alone grows with the window, to 434.
  void statusPanels_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("grownWidth");
    const QStringList texts = {"待处理总数：", "", "号码段总数：", "", "符合条件数：", "", ""};
    const int lefts[] = {0, 80, 140, 220, 280, 360, 420};
    const int widths[] = {80, 60, 80, 60, 80, 60, 234};
    for (int i = 0; i < 7; ++i) {
      QTest::addRow("panel %d", i) << i << texts[i] << lefts[i] << widths[i]
                                   << (i == 6 ? widths[i] + 200 : widths[i]);
    }
  }

  void statusPanels() {
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, grownWidth);

    auto* bar = form->StatusBar1;
    QCOMPARE(bar->panelCount(), 7);
    QCOMPARE(bar->panelText(index), text);
    QCOMPARE(bar->panel(index)->geometry(), QRect(left, 0, width, 19));
    form->resize(kGrownSize);
    QTRY_COMPARE(bar->panel(index)->geometry(), QRect(left, 0, grownWidth, 19));

    // Captions and counts go through the same setter, and the text must read back unchanged for
    // every panel, the caption panels included.
    bar->setPanelText(index, QStringLiteral("-12345"));
    QCOMPARE(bar->panelText(index), QStringLiteral("-12345"));
  }

  // Every count up to 2147483647 is shown whole in its 60-pixel panel: the
  // text measured in the panel's own font fits the room inside its frame
  // and indent. Ten-digit counts start with 1 or 2; each digit stands for
  // its widest case.
  void countsFitTheirPanels_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QStringList counts = {"0", "99999999", "100000000", "2147483647", "2099999999"};
    // Which digit is widest depends on the font, so all ten are tried: 1000000000, 1111111111 and
    // so on up to 1999999999.
    for (char d = '0'; d <= '9'; ++d) counts << QLatin1Char('1') + QString(9, QLatin1Char(d));
    // The three panels that hold counts; the even ones up to 4 hold the captions. Fifteen texts in
    // three panels make 45 rows.
    for (const int index : {1, 3, 5}) {
      for (const QString& count : counts) QTest::addRow("panel %d, %s", index, qPrintable(count)) << index << count;
    }
  }

  void countsFitTheirPanels() {
    QFETCH(int, index);
    QFETCH(QString, text);
    QLabel* panel = form->StatusBar1->panel(index);
    form->StatusBar1->setPanelText(index, text);
    QCOMPARE(panel->width(), 60);
    QVERIFY2(panel->indent() >= 0, "an unset indent takes half an x");
    // Taken after the text is set, so that the font measured is the one the panel has while
    // showing this count.
    const QFontMetrics metrics(panel->font());
    // contentsRect() already leaves out the frame. A label's margin applies on both sides, its
    // indent only at the edge the text is aligned to, hence one indent and two margins.
    const int room = panel->contentsRect().width() - panel->indent() - 2 * panel->margin();
    const int used = metrics.horizontalAdvance(text);
    QVERIFY2(used <= room, qPrintable(QStringLiteral("%1 pixels of text in %2").arg(used).arg(room)));
    // Uses the height of the digits as drawn, not the font's line height, which also reserves room
    // for descenders that digits do not have.
    QVERIFY(metrics.tightBoundingRect(text).height() <= panel->contentsRect().height());
    // Still type to read, not a smudge.
    QVERIFY(QFontInfo(panel->font()).pixelSize() >= 10);
  }

  // Shrunk as far as it goes, the window still shows every control whole:
  // each inside its parent and the window, room for a path in each field and for a few segment lines, and the size grip
  // beside the fixed status panels, not over them.
  void nothingClippedAtTheSmallestSize() {
    // Qt holds a resize to the window's minimum size, so asking for 1 x 1 yields the smallest
    // window allowed.
    form->resize(1, 1);
    QTRY_COMPARE(form->size(), form->minimumSize());
    // If the minimum were as large as the initial size, nothing would have shrunk and the checks
    // below would prove little.
    QVERIFY(form->width() < kInitialSize.width() && form->height() < kInitialSize.height());
    // Button1 is left out because it is hidden.
    const QStringList names = {"Panel1", "SpeedButton1", "SpeedButton4", "SpeedButton6", "Panel3",
                               "SpeedButton2", "SpeedButton3", "Edit1", "Edit2", "Memo1",
                               "Panel2", "Label1", "ProgressBar1", "StatusBar1"};
    QStringList clipped;
    for (const QString& name : names) {
      auto* w = form->findChild<QWidget*>(name);
      QVERIFY(w != nullptr);
      // Fitting inside the parent is not enough, since the parent itself could stick out of the
      // window. The rectangle is therefore also mapped to window coordinates.
      const QRect inWindow(w->mapTo(form.get(), QPoint(0, 0)), w->size());
      if (!w->parentWidget()->rect().contains(w->geometry()) || !form->rect().contains(inWindow) ||
          w->width() <= 0 || w->height() <= 0) {
        // Names are collected instead of failing at the first one, so a single run lists every
        // clipped control.
        clipped << name;
      }
    }
    QCOMPARE(clipped, QStringList());
    const QFontMetrics metrics(form->Edit1->font());
    for (QLineEdit* edit : {form->Edit1, form->Edit2}) {
      QVERIFY(edit->width() >= metrics.horizontalAdvance(QStringLiteral("C:\\号码\\号码数据.txt")));
    }
    QVERIFY(form->Memo1->viewport()->height() >= 3 * form->Memo1->fontMetrics().lineSpacing());
    auto* bar = form->StatusBar1;
    auto* grip = bar->findChild<QSizeGrip*>();
    QVERIFY(grip != nullptr && grip->isVisible());
    QVERIFY(grip->x() >= bar->panel(6)->x());
    // QRect::right() is x + width - 1, so the last panel must reach the bar's last pixel column.
    // At the initial size that is 420 + 234 - 1 = 653.
    QCOMPARE(bar->panel(6)->geometry().right(), bar->width() - 1);
  }

  void sizeGripInTheCorner() {
    auto* grip = form->StatusBar1->findChild<QSizeGrip*>();
    QVERIFY(grip != nullptr);
    QVERIFY(grip->isVisible());
    const QRect g = grip->geometry();
    QCOMPARE(g.right(), form->StatusBar1->width() - 1);
    // Allows a gap of one pixel: in the bar's 19 pixels the lowest row is 18, and a bottom of 17
    // still passes.
    QVERIFY(g.bottom() >= form->StatusBar1->height() - 2);
  }

  void initialState() {
    QCOMPARE(form->windowTitle(), QStringLiteral("『Tarvex』V2.0"));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->Edit1->text().isEmpty());
    QVERIFY(form->Edit2->text().isEmpty());
    QCOMPARE(form->Memo1->toPlainText(), QStringLiteral("1381503\n1391503"));
    QCOMPARE(form->Label1->text(), QStringLiteral("0"));
    QCOMPARE(form->Label1->alignment(), Qt::AlignCenter);
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), 100);
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(!form->ProgressBar1->isTextVisible());
    // isHidden() asks about the button's own state, whatever its parents do.
    QVERIFY(form->Button1->isHidden());
    QCOMPARE(form->Timer1->objectName(), QStringLiteral("Timer1"));
    // One second, repeating, and not yet started when the window opens.
    QCOMPARE(form->Timer1->interval(), 1000);
    QVERIFY(!form->Timer1->isSingleShot());
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QFont font = form->font();
    QCOMPARE(font.pixelSize(), 12);
    // families() returns what was asked for, not the font the system found, so this holds even
    // where SimSun is not installed.
    QCOMPARE(font.families().value(0), QStringLiteral("SimSun"));
    // Asks menuWidget() rather than menuBar(), because menuBar() would create an empty menu bar
    // when there is none.
    QVERIFY(form->menuWidget() == nullptr);
  }

  // The lists live in the window's run controller, made by FormCreate and
  // released by FormDestroy.
  void listsLiveWithTheWindow() {
    const tarvex::RunController* controller = form->runController();
    QVERIFY(controller != nullptr);
    QVERIFY(controller->NumberList && controller->SegmentList && controller->ResultList);
    QCOMPARE(controller->NumberList->count(), 0);
    QCOMPARE(controller->SegmentList->count(), 0);
    QCOMPARE(controller->ResultList->count(), 0);
    // The raw pointer dangles once FormDestroy has run. The QPointer clears itself when the object
    // is deleted, so it can still be asked afterwards.
    QPointer<const QObject> watched(controller);
    form->FormDestroy();
    QVERIFY(form->runController() == nullptr);
    // Requires the controller to be gone as soon as FormDestroy returns. A deletion put off to the
    // event loop would still leave the pointer set here.
    QVERIFY(watched.isNull());
    form.reset();  // the destructor's FormDestroy finds nothing left to release
  }

  void centredOnFirstShow() {
    const QRect screen = form->screen()->availableGeometry();
    const QPoint offset = form->frameGeometry().center() - screen.center();
    // QRect::center() rounds to whole pixels, so one pixel of difference is allowed, counted over
    // both axes together: an offset of 1,0 passes and 1,1 fails.
    QVERIFY2(offset.manhattanLength() <= 1, qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
  }

  void tabOrder() {
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget(), form->Edit1);
    // Starting from Edit1, Tab visits these in turn and wraps round to Edit1. The Backtab that
    // follows then has to wrap the other way, to Memo1.
    const QList<QWidget*> order = {form->Edit2, form->Memo1, form->Edit1};
    for (QWidget* next : order) {
      // Sent to whatever holds the focus at that moment. On the step out of Memo1 this needs the
      // editor to pass Tab on, where a QPlainTextEdit would by default insert a tab character.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->Memo1);

    const QList<QWidget*> noFocus = {form->SpeedButton1, form->SpeedButton2, form->SpeedButton3,
                                     form->SpeedButton4, form->SpeedButton6, form->ProgressBar1,
                                     form->StatusBar1, form->Label1, form->Button1,
                                     form->Panel1, form->Panel2, form->Panel3};
    // With NoFocus neither Tab nor a click moves the keyboard focus to these widgets, so clicking
    // a button leaves the cursor in its field.
    for (QWidget* w : noFocus) QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
  }

  void memoScrollsSidewaysInsteadOfWrapping() {
    QPlainTextEdit* memo = form->Memo1;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QString(300, QLatin1Char('9')));
    // The two initial lines plus the one begun by Return. The 300 digits must stay in that third
    // block and, as checked next, on one layout line.
    QCOMPARE(memo->document()->blockCount(), 3);
    QCOMPARE(memo->document()->lastBlock().layout()->lineCount(), 1);
    // The view follows the cursor to the right. The bar's value still holds the scroll offset
    // although its policy keeps it out of sight.
    QVERIFY(memo->horizontalScrollBar()->value() > 0);
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
    QVERIFY(memo->verticalScrollBar()->isVisible());
  }

  void skinFramesLightUp() {
    // Samples the leftmost pixel column at half height, where the frame is drawn away from the
    // corners. name() gives "#rrggbb", so alpha plays no part in the comparison.
    const auto leftFrameColour = [](QWidget* w) {
      return QColor(w->grab().toImage().pixel(0, w->height() / 2)).name();
    };
    const QPalette pal = form->Edit2->palette();
    const QString mid = pal.color(QPalette::Mid).name();
    const QString highlight = pal.color(QPalette::Highlight).name();
    // Edit2 does not have the focus yet, which makes this the frame's resting colour.
    QCOMPARE(leftFrameColour(form->Edit2), mid);
    QCOMPARE(leftFrameColour(form->Memo1), mid);
    QCOMPARE(leftFrameColour(form->SpeedButton2), mid);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Edit2->setFocus();
    QTRY_VERIFY(form->Edit2->hasFocus());
    QCOMPARE(leftFrameColour(form->Edit2), highlight);

    // Stands in for the mouse being over the editor without moving a real pointer. The focus is in
    // Edit2 at this point, so the highlight can come only from the hover state.
    form->Memo1->setAttribute(Qt::WA_UnderMouse, true);
    QCOMPARE(leftFrameColour(form->Memo1), highlight);

    // Panels: a soft 1-pixel bevel, light above and dark below.
    const QImage panel = form->Panel3->grab().toImage();
    // Column 20 is away from the corners, and rows 0 and 93 lie above and below the panel's
    // buttons and fields, so the samples hit the bevel itself.
    QCOMPARE(QColor(panel.pixel(20, 0)).name(), pal.color(QPalette::Light).name());
    QCOMPARE(QColor(panel.pixel(20, panel.height() - 1)).name(), mid);
  }

  void standardLookOutsideTheSkin() {
    // The progress bar and the label draw exactly as unskinned twins do.
    QProgressBar plainBar;
    // Range, value, text visibility, font and size are all copied, since a difference in any of
    // them would change pixels and hide what is being compared.
    plainBar.setRange(0, 100);
    plainBar.setValue(0);
    plainBar.setTextVisible(false);
    plainBar.setFont(form->ProgressBar1->font());
    plainBar.resize(form->ProgressBar1->size());
    QCOMPARE(image(form->ProgressBar1), image(&plainBar));

    QLabel plainLabel(QStringLiteral("0"));
    plainLabel.setAlignment(Qt::AlignCenter);
    plainLabel.setFont(form->Label1->font());
    plainLabel.resize(form->Label1->size());
    QCOMPARE(image(form->Label1), image(&plainLabel));
  }

  void pictures_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("start") << QStringLiteral("SpeedButton1");
    QTest::newRow("stop") << QStringLiteral("SpeedButton4");
    QTest::newRow("home page") << QStringLiteral("SpeedButton6");
  }

  void pictures() {
    QFETCH(QString, button);
    auto* b = form->findChild<QAbstractButton*>(button);
    QVERIFY(b != nullptr);
    QCOMPARE(b->iconSize(), QSize(16, 16));
    const QIcon icon = b->icon();
    QVERIFY2(!icon.isNull(), "picture missing: is Qt's SVG plugin (libqt6svg6) installed?");
    // The device pixel ratio is given explicitly, so the size does not depend on the screen the
    // test runs on.
    const QImage idle = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage hover = icon.pixmap(QSize(16, 16), 1.0, QIcon::Active).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(idle.size(), QSize(16, 16));
    QVERIFY(lightness(idle) > lightness(hover) + 0.05);  // idle pictures are lightened
    // The disabled picture must differ from both others. That idle and hover differ already
    // follows from the lightness check.
    QVERIFY(disabled != hover && disabled != idle);
    // A high-DPI screen gets a sharp picture, not a scaled-up 16 x 16 one.
    QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
  }

  // The program icon in every size a desktop asks for, drawn sharp or scaled
  // down, from SVG or from the PNG copies a Windows build carries.
  void programIconSizes_data() {
    QTest::addColumn<int>("size");
    for (const int size : {16, 20, 24, 32, 48, 64, 128}) QTest::addRow("%d", size) << size;
  }

  void programIconSizes() {
    QFETCH(int, size);
    const QImage picture = tarvex::ui::drawnPicture(QStringLiteral("tarvex"), size);
    QCOMPARE(picture.size(), QSize(size, size));
    // Needs at least one visible pixel that is not black, as both a transparent and an all-black
    // picture average to 0.
    QVERIFY(lightness(picture) > 0);  // something drawn, not a blank square
    // A QIcon made of fixed pixmaps does not scale up, so an icon lacking the larger sizes would
    // return a smaller pixmap here.
    QCOMPARE(form->windowIcon().pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
    // An unknown name gives a null image, which a caller can tell from a drawn one.
    QVERIFY(tarvex::ui::drawnPicture(QStringLiteral("no-such-picture"), size).isNull());
  }

  void dropLocalFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");
    // The space and the non-ASCII characters are percent-encoded inside a URL, so the field has to
    // receive the decoded path and not the URL's text.
    const QString path = QStringLiteral("/tmp/号码 数据/numbers 1.txt");
    const QString shown = QDir::toNativeSeparators(path);  // as the system writes paths
    QTest::newRow("into an empty field") << QList<QUrl>{QUrl::fromLocalFile(path)} << "" << true << shown;
    QTest::newRow("replaces what was typed")
        << QList<QUrl>{QUrl::fromLocalFile(path)} << "/old/path.txt" << true << shown;
    QTest::newRow("first of several files")
        << QList<QUrl>{QUrl::fromLocalFile(path), QUrl::fromLocalFile("/tmp/b.txt")} << "" << true << shown;
    QTest::newRow("a web address is no path")
        << QList<QUrl>{QUrl("http://example.com/a.txt")} << "kept" << false << "kept";
  }

  void dropLocalFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, before);
    QFETCH(bool, accepted);
    QFETCH(QString, after);
    for (QLineEdit* edit : {form->Edit1, form->Edit2}) {
      edit->setText(before);
      QMimeData data;
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
      QCOMPARE(enter.isAccepted(), accepted);
      // In a real drag a widget that refuses the enter event gets no drop. sendEvent() would
      // deliver one regardless, so the test holds it back itself.
      if (accepted) {
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
      }
      QCOMPARE(edit->text(), after);
    }
  }

  // The segment editor passes a dropped local file to the segment path
  // field instead of typing its address among the segments; dropped text
  // still lands in the editor.
  void dropOnTheSegmentEditor_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QString>("inserted");  // "" when the editor must stay as it was
    const QString path = QStringLiteral("/tmp/号码段 1/seg1.txt");
    const QString shown = QDir::toNativeSeparators(path);
    // A null text means the drag carries no text format at all. The row after it offers the same
    // file with its path as text, and the file must win.
    QTest::newRow("a local file") << QList<QUrl>{QUrl::fromLocalFile(path)} << QString() << shown << QString();
    QTest::newRow("a file from a manager that adds its path as text")
        << QList<QUrl>{QUrl::fromLocalFile(path)} << path << shown << QString();
    QTest::newRow("plain text") << QList<QUrl>() << QStringLiteral("1370000") << QStringLiteral("before")
                                << QStringLiteral("1370000");
  }

  void dropOnTheSegmentEditor() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, edit2);
    QFETCH(QString, inserted);
    // A known starting value, so that a field left alone can be told from one that was cleared or
    // filled.
    form->Edit2->setText(QStringLiteral("before"));
    const QString memo = form->Memo1->toPlainText();
    QMimeData data;
    // Only the formats a row names are set, because an empty list or string could still announce
    // its format to the editor.
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isNull()) data.setText(text);
    // In a scroll area the viewport is the widget under the pointer, so drag events are sent there
    // and not to the editor itself.
    QWidget* target = form->Memo1->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // Follows the order of a real drag: enter, move, drop.
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(form->Edit2->text(), edit2);
    if (inserted.isEmpty()) {
      QCOMPARE(form->Memo1->toPlainText(), memo);
    } else {
      QCOMPARE(form->Memo1->toPlainText().remove(inserted), memo);
    }
  }
};

// With Qt Widgets this macro creates a QApplication before the tests run, which every widget here
// needs.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
