// How a thread's body ending reaches its owner: read on the owner's thread
// once finished() has arrived there, as the window does, with the text the
// error box would show. A lack of memory is the engine's "Out of memory".

#include <memory>
#include <new>
#include <stdexcept>

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include "engine/base/EngineError.h"
#include "run/HandOverThread.h"

namespace {

QString outcomeText(const std::exception_ptr& failure) {
  if (!failure) return QStringLiteral("returned");
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  }
}

}  // namespace

class HandOverThreadTest : public QObject {
  Q_OBJECT

 private slots:
  void outcome_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("returns") << "returns" << "returned";
    QTest::newRow("engine error") << "engine error" << "Cannot open file a b.txt";
    QTest::newRow("lack of memory") << "bad_alloc" << "Out of memory";
    QTest::newRow("other standard error") << "runtime_error" << "odd";
  }

  void outcome() {
    QFETCH(QString, ending);
    QFETCH(QString, outcome);

    // What the body writes is what the owner reads after the hand-over.
    auto written = std::make_shared<int>(0);
    tarvex::HandOverThread thread([ending, written] {
      *written = 42;
      if (ending == QLatin1String("engine error")) throw tarvex::EngineError::cannotOpen("a b.txt");
      if (ending == QLatin1String("bad_alloc")) throw std::bad_alloc();
      if (ending == QLatin1String("runtime_error")) throw std::runtime_error("odd");
    });
    QEventLoop loop;
    QString seen;
    int read = 0;
    QObject::connect(&thread, &QThread::finished, &loop, [&] {
      seen = outcomeText(thread.failure());
      read = *written;
      loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    QCOMPARE(seen, outcome);
    QCOMPARE(read, 42);
  }
};

QTEST_MAIN(HandOverThreadTest)
#include "HandOverThreadTest.moc"
