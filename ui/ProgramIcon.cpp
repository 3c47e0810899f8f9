#include "ui/ProgramIcon.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>

// The resource lives in a static library, so nothing would pull it into
// the program unless it is registered by hand (outside any namespace).
static void registerIconResource() { Q_INIT_RESOURCE(icons); }

namespace tarvex::ui {

namespace {

void ensureRegistered() {
  static const bool registered = (registerIconResource(), true);
  (void)registered;
}

#ifdef TARVEX_PNG_PICTURES
// ":/icons/<name>-<size>.png" for each size rendered at build time. A size
// that was not rendered is scaled down from the largest copy.
QString pngPath(const QString& name, int size) {
  const QString exact = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
  if (QFile::exists(exact)) return exact;
  const QRegularExpression copy(QStringLiteral("^%1-(\\d+)\\.png$").arg(QRegularExpression::escape(name)));
  int largest = 0;
  for (const QString& file : QDir(QStringLiteral(":/icons")).entryList(QDir::Files)) {
    if (const auto match = copy.match(file); match.hasMatch()) largest = std::max(largest, match.captured(1).toInt());
  }
  return largest > 0 ? QStringLiteral(":/icons/%1-%2.png").arg(name).arg(largest) : QString();
}
#endif

}  // namespace

QImage drawnPicture(const QString& name, int size) {
  ensureRegistered();
#ifdef TARVEX_PNG_PICTURES
  const QString path = pngPath(name, size);
  if (path.isEmpty()) return {};
#else
  const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
#endif
  QImageReader reader(path);
  reader.setScaledSize(QSize(size, size));
  return reader.read();
}

QIcon programIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    const QImage image = drawnPicture(QStringLiteral("tarvex"), size);
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace tarvex::ui
