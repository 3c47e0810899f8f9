#include "ui/LocalPathDrop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace tarvex::ui {

namespace {

QString firstLocalPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
  return QDir::toNativeSeparators(urls.first().toLocalFile());
}

class LocalPathDropFilter : public QObject {
 public:
  explicit LocalPathDropFilter(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (firstLocalPath(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = firstLocalPath(drop->mimeData());
        if (path.isEmpty()) return false;
        edit_->setText(path);
        drop->acceptProposedAction();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QLineEdit* edit_;
};

}  // namespace

void acceptLocalPathDrops(QLineEdit* edit) {
  edit->setAcceptDrops(true);
  edit->installEventFilter(new LocalPathDropFilter(edit));
}

}  // namespace tarvex::ui
