/*
 * Stretches a child widget through an event filter on its parent, owned by the child and deleted
 * with it.
 */
#include "ui/RightAnchor.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tarvex::ui {

namespace {

class RightAnchorFilter : public QObject {
 public:
  RightAnchorFilter(QWidget* child, int rightMargin)
      : QObject(child), child_(child), rightMargin_(rightMargin) {}

  void follow() {
    const QWidget* parent = child_->parentWidget();
    const QRect r = child_->geometry();
    // A parent 300 wide, x 20 and margin 10 give 270; too narrow a parent gives 0.
    child_->setGeometry(r.x(), r.y(), qMax(0, parent->width() - r.x() - rightMargin_), r.height());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == child_->parentWidget() && event->type() == QEvent::Resize) follow();
    return false;
  }

 private:
  QWidget* child_;
  int rightMargin_;
};

}  // namespace

// The child must already have its parent; nothing is adjusted until that parent's next resize.
void anchorRight(QWidget* child, int rightMargin) {
  auto* filter = new RightAnchorFilter(child, rightMargin);
  child->parentWidget()->installEventFilter(filter);
}

}  // namespace tarvex::ui
