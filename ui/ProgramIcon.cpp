#include "ui/ProgramIcon.h"

#include <QImageReader>
#include <QPixmap>

// The resource lives in a static library, so nothing would pull it into
// the program unless it is registered by hand (outside any namespace).
static void registerIconResource() { Q_INIT_RESOURCE(icons); }

namespace tarvex::ui {

QString picturePath(const QString& name) {
  static const bool registered = (registerIconResource(), true);
  (void)registered;
  return QStringLiteral(":/icons/%1.svg").arg(name);
}

QIcon programIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    QImageReader reader(picturePath(QStringLiteral("tarvex")));
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace tarvex::ui
