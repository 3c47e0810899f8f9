/*
 * Watches a widget's drag and drop events through an event filter and writes a dropped local path
 * into a line edit. The same path check decides on enter, move and drop, so a drag that was
 * refused is not taken at the end.
 */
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
  // The first URL alone decides: a web link followed by a local file is refused.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return {};
  return QDir::toNativeSeparators(urls.first().toLocalFile());
}

class LocalPathDropFilter : public QObject {
 public:
  LocalPathDropFilter(QWidget* target, QLineEdit* field) : QObject(target), target_(target), field_(field) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != target_) return false;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (firstLocalPath(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        // True keeps the event from the target's own handler; false passes it on.
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = firstLocalPath(drop->mimeData());
        if (path.isEmpty()) return false;
        field_->setText(path);
        drop->acceptProposedAction();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QWidget* target_;
  QLineEdit* field_;
};

}  // namespace

void acceptLocalPathDrops(QWidget* target, QLineEdit* pathField) {
  target->setAcceptDrops(true);
  // The filter is a child of the target and is deleted with it.
  target->installEventFilter(new LocalPathDropFilter(target, pathField));
}

void acceptLocalPathDrops(QLineEdit* pathField) { acceptLocalPathDrops(pathField, pathField); }

}  // namespace tarvex::ui
