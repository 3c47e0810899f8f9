/*
 * Replaces the handling of context menu events on a text control with an event filter that builds
 * the control's standard menu, appends the given actions and runs it. The filter is a child of the
 * control, so it lives as long as the control does.
 */
#include "ui/EditorContextMenu.h"

#include <functional>
#include <memory>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace tarvex::ui {

namespace {

// A mouse's request arrives at an editor's viewport, the keyboard's at the
// editor (a line edit has no viewport: both arrive there); both carry the
// global position the menu belongs at.
class ContextMenuFilter : public QObject {
 public:
  ContextMenuFilter(QWidget* control, QWidget* viewport, std::function<QMenu*()> standardMenu,
                    const QList<QAction*>& actions)
      : QObject(control), control_(control), viewport_(viewport), standardMenu_(std::move(standardMenu)) {
    // Held as QPointer, an action deleted before the menu opens reads as null and is left out.
    for (QAction* action : actions) actions_.append(action);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || (watched != control_ && watched != viewport_)) {
      return false;
    }
    const QPoint where = static_cast<QContextMenuEvent*>(event)->globalPos();
    // The caller owns a standard menu, so it is deleted on return; addAction(QAction*) takes no
    // ownership, so the appended actions outlive it.
    std::unique_ptr<QMenu> menu(standardMenu_());
    menu->setObjectName(QStringLiteral("EditorContextMenu"));
    menu->addSeparator();
    for (const QPointer<QAction>& action : actions_) {
      if (action) menu->addAction(action);
    }
    // exec() blocks until the menu closes, which keeps the menu alive while it shows.
    menu->exec(where);
    // True stops the event here; otherwise the control would open its own menu as well.
    return true;
  }

 private:
  QWidget* control_;
  QWidget* viewport_;
  std::function<QMenu*()> standardMenu_;
  QList<QPointer<QAction>> actions_;
};

}  // namespace

void appendToContextMenu(QPlainTextEdit* editor, const QList<QAction*>& actions) {
  auto* filter = new ContextMenuFilter(
      editor, editor->viewport(), [editor] { return editor->createStandardContextMenu(); }, actions);
  editor->installEventFilter(filter);
  editor->viewport()->installEventFilter(filter);
}

void appendToContextMenu(QLineEdit* edit, const QList<QAction*>& actions) {
  auto* filter =
      new ContextMenuFilter(edit, edit, [edit] { return edit->createStandardContextMenu(); }, actions);
  edit->installEventFilter(filter);
}

}  // namespace tarvex::ui
