// Whole runs from the start button as the window shows them: the start
// sequence (empty numbers field, cancelled save dialog, overlong editor
// lines), the panels, the progress bar and the start button during and after
// a run, and the bar of a run with nothing to examine; a numbers file too
// big to load, streamed, its panels when another program changed it before
// the run, and a later start that reuses it. (Which lists a start loads or
// keeps and the output's bytes are the run controller's tests.)

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "run/RunController.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include "ui/PanelStatusBar.h"
#include "ui/Unit1.h"

namespace {

const QString kDefaultSegments = QStringLiteral("1381503\n1391503");

QImage image(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

class RunSequenceTest : public QObject, private WindowFixture {
  Q_OBJECT

 private slots:
  void init() { openWindow(); }
  void cleanup() { closeWindow(); }

  void fullRun() {
    // Mixed line ends, blanks and a tab around a number, a duplicate, a
    // number exactly as long as the segments, a shorter one, an empty line
    // and a last line without a line end.
    const QString numbers = path("号码 文件.txt");
    QVERIFY(writeBytes(numbers, "13815030001\r\n"
                                "  13915030002\t\r\n"
                                "13700000003\n"
                                "13815030001\r"
                                "1381503\n"
                                "138150\r\n"
                                "\r\n"
                                "13915039999"));
    const QString output = path("结果.txt");
    QVERIFY(writeBytes(output, QByteArray(200, 'x')));  // replaced, not appended to
    form->Edit1->setText(numbers);
    QCOMPARE(form->Memo1->toPlainText(), kDefaultSegments);

    QCOMPARE(run->start(output), QString());
    // The start sequence has ended; the run's completion is still queued.
    QVERIFY(run->running());
    QVERIFY(!form->SpeedButton1->isEnabled());
    QVERIFY(form->Timer1->isActive());
    QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("8"));
    QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("2"));
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), 8);

    QVERIFY(run->waitUntilIdle());
    QCOMPARE(readBytes(output), QByteArray("13815030001\r\n"
                                           "13915030002\r\n"
                                           "13815030001\r\n"
                                           "1381503\r\n"
                                           "13915039999\r\n"));
    QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("8"));
    QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("2"));
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("5"));
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(form->SpeedButton1->isEnabled());
    // Shorter than a tick: the label keeps what it showed before the run.
    QCOMPARE(form->Label1->text(), QStringLiteral("0"));
    QCOMPARE(errors->texts, QStringList());
  }

  void emptyNumbersFieldDoesNothing() {
    const QString segments = path("segments.txt");
    QVERIFY(writeBytes(segments, "1370000\r\n"));
    form->Edit2->setText(segments);

    QCOMPARE(run->startWithoutDialog(), QString());
    expectStartedNothing();
  }

  void cancelInSaveDialogLoadsNothing() {
    QVERIFY(setListFiles("13815030001\r\n", "1370000\r\n"));

    QCOMPARE(run->start(QString()), QString());
    QCOMPARE(form->runController()->NumberList->count(), 0);
    expectStartedNothing();
  }

  // A run with nothing to examine: the bar's range is 0 .. 0 and its
  // position 0, and it is drawn as an empty bar that stays still (Qt would
  // draw that range as a moving busy bar).
  void emptyNumbersListShowsAnEmptyStillBar_data() {
    QTest::addColumn<QByteArray>("numbers");  // null: no file at the path
    QTest::newRow("a 0-byte numbers file") << QByteArray("");
    QTest::newRow("a first start whose numbers path names no file") << QByteArray();
  }

  void emptyNumbersListShowsAnEmptyStillBar() {
    QFETCH(QByteArray, numbers);
    const QString numbersPath = path("numbers.txt");
    if (!numbers.isNull()) QVERIFY(writeBytes(numbersPath, numbers));
    form->Edit1->setText(numbersPath);

    QCOMPARE(run->start(path("first.txt")), QString());
    QCOMPARE(form->ProgressBar1->maximum(), 0);
    QVERIFY(run->waitUntilIdle());
    QCOMPARE(form->StatusBar1->panelText(1), QStringLiteral("0"));
    QCOMPARE(form->StatusBar1->panelText(3), QStringLiteral("2"));
    QCOMPARE(form->StatusBar1->panelText(5), QStringLiteral("0"));
    QCOMPARE(form->ProgressBar1->minimum(), 0);
    QCOMPARE(form->ProgressBar1->maximum(), 0);
    QCOMPARE(form->ProgressBar1->value(), 0);

    QProgressBar emptyBar;
    emptyBar.setRange(0, 100);
    emptyBar.setValue(0);
    emptyBar.setTextVisible(false);
    emptyBar.setFont(form->ProgressBar1->font());
    emptyBar.resize(form->ProgressBar1->size());
    const QImage drawn = image(form->ProgressBar1);
    QCOMPARE(drawn, image(&emptyBar));
    QTest::qWait(500);  // a busy bar would have moved on
    QCOMPARE(image(form->ProgressBar1), drawn);
    QCOMPARE(errors->texts, QStringList());
  }

  // Streamed numbers file: status panel 1 shows the lines the run went
  // through, also when another program cut or grew the file after its count
  // (as a program that ignores locks can); a later start naming no file runs
  // the held file again without counting it anew.
  void bigFile_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("panels");  // status panels 1, 3, 5 after the run
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("streamed as counted") << "" << "4 2 2" << QByteArray("13815030001\r\n13915030003\r\n");
    QTest::newRow("a later start whose numbers path names no file")
        << "again" << "4 2 2" << QByteArray("13815030001\r\n13915030003\r\n");
#ifndef Q_OS_WIN
    QTest::newRow("shortened before the run") << "shorten" << "1 2 1" << QByteArray("13815030001\r\n");
    QTest::newRow("grown before the run")
        << "grow" << "6 2 3" << QByteArray("13815030001\r\n13915030003\r\n13815030005\r\n");
#endif
  }

  void bigFile() {
    QFETCH(QString, event);
    QFETCH(QString, panels);
    QFETCH(QByteArray, output);

    const QByteArray numbers = "13815030001\r\n13700000002\r\n13915030003\r\n13700000004\r\n";
    const QString numbersPath = path("numbers.txt");
    QVERIFY(writeBytes(numbersPath, numbers));
    form->Edit1->setText(numbersPath);
    tarvex::RunController* controller = form->runController();
    controller->setTooBigToLoad([](const std::string&) { return true; });
    QMetaObject::Connection atCounts;
    if (event == QLatin1String("shorten")) {
      atCounts = connect(controller, &tarvex::RunController::countsKnown, controller,
                         [&] { QFile(numbersPath).resize(numbers.indexOf("137")); });
    } else if (event == QLatin1String("grow")) {
      atCounts = connect(controller, &tarvex::RunController::countsKnown, controller, [&] {
        QFile file(numbersPath);
        if (file.open(QIODevice::Append)) file.write("13815030005\r\n13700000006\r\n");
      });
    }

    QCOMPARE(run->start(path("out.txt")), QString());
    QVERIFY(run->waitUntilIdle());
    QVERIFY(controller->StreamedNumbers->isOpen());
    QCOMPARE(controller->NumberList->count(), 0);
    if (event == QLatin1String("again")) {
      for (const int panel : {1, 3, 5}) form->StatusBar1->setPanelText(panel, QString());
      form->Edit1->setText(path("no such file.txt"));
      QCOMPARE(run->start(path("again.txt")), QString());
      QVERIFY(run->waitUntilIdle());
      QCOMPARE(readBytes(path("again.txt")), output);
    }
    disconnect(atCounts);
    QCOMPARE(countPanels(), panels);
    QCOMPARE(readBytes(path("out.txt")), output);
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(form->SpeedButton1->isEnabled());
    QCOMPARE(errors->texts, QStringList());
  }

  void overlongEditorLine_data() {
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("error");  // empty: the start goes on to the dialog

    QTest::newRow("4096 bytes are allowed")
        << QStringLiteral("1381503\n") + QString(4096, u'1') << QString();
    QTest::newRow("4097 bytes on line 2")
        << QStringLiteral("1381503\n") + QString(4097, u'1') + QStringLiteral("\n1391503")
        << QStringLiteral("号码段编辑框第 2 行超过 4096 字节。");
    QTest::newRow("the first overlong line is named")
        << QString(5000, u'a') + QStringLiteral("\n1381503\n") + QString(4097, u'b')
        << QStringLiteral("号码段编辑框第 1 行超过 4096 字节。");
    // The limit counts bytes of the 8-bit text: 1366 Chinese characters
    // are 4098 bytes in UTF-8, 2049 are in the ANSI code page 936 of a
    // Chinese Windows.
    const int bytesPerCharacter = int(QString(QChar(0x53F7)).toLocal8Bit().size());
    const int characters = 4098 / bytesPerCharacter;
    QTest::addRow("%d Chinese characters, 4098 bytes", characters)
        << QStringLiteral("1381503\n1391503\n") + QString(characters, QChar(0x53F7))
        << QStringLiteral("号码段编辑框第 3 行超过 4096 字节。");
  }

  void overlongEditorLine() {
    QFETCH(QString, editor);
    QFETCH(QString, error);

    QVERIFY(setListFiles("13815030001\r\n", "1370000\r\n"));
    form->Memo1->setPlainText(editor);

    if (error.isEmpty()) {
      QCOMPARE(run->start(QString()), QString());  // reached the dialog
      QCOMPARE(errors->texts, QStringList());
      return;
    }
    QCOMPARE(run->startWithoutDialog(), QString());
    QCOMPARE(errors->texts, QStringList{error});
    QVERIFY(!run->running());
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->runController()->NumberList->count(), 0);
    QCOMPARE(form->runController()->SegmentList->count(), 0);
    QCOMPARE(form->StatusBar1->panelText(1), QString());
    QCOMPARE(form->Memo1->toPlainText(), editor);
    QVERIFY(form->SpeedButton1->isEnabled());
  }

 private:
  // Status panels 1, 3 and 5, space-separated.
  QString countPanels() const {
    QStringList shown;
    for (const int panel : {1, 3, 5}) shown << form->StatusBar1->panelText(panel);
    return shown.join(u' ');
  }

  // numbers.txt and segments.txt with these bytes, named in the two fields.
  bool setListFiles(const QByteArray& numberBytes, const QByteArray& segmentBytes) {
    const QString numbers = path("numbers.txt");
    const QString segments = path("segments.txt");
    if (!writeBytes(numbers, numberBytes) || !writeBytes(segments, segmentBytes)) return false;
    form->Edit1->setText(numbers);
    form->Edit2->setText(segments);
    return true;
  }

  // The start sequence ended before loading anything: no run, no segments,
  // no counts shown, the bar and the start button as before, no error.
  void expectStartedNothing() {
    QVERIFY(!run->running());
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->runController()->SegmentList->count(), 0);
    QCOMPARE(form->StatusBar1->panelText(1), QString());
    QCOMPARE(form->StatusBar1->panelText(3), QString());
    QCOMPARE(form->ProgressBar1->maximum(), 100);
    QVERIFY(form->SpeedButton1->isEnabled());
    QCOMPARE(errors->texts, QStringList());
  }
};

QTEST_MAIN(RunSequenceTest)
#include "RunSequenceTest.moc"
