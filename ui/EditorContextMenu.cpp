#include "ui/EditorContextMenu.h"

#include <memory>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace tarvex::ui {

namespace {

// A mouse's request arrives at the viewport, the keyboard's at the editor;
// both carry the global position the menu belongs at.
class ContextMenuFilter : public QObject {
 public:
  ContextMenuFilter(QPlainTextEdit* editor, const QList<QAction*>& actions)
      : QObject(editor), editor_(editor) {
    for (QAction* action : actions) actions_.append(action);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ContextMenu || (watched != editor_ && watched != editor_->viewport())) {
      return false;
    }
    const QPoint where = static_cast<QContextMenuEvent*>(event)->globalPos();
    std::unique_ptr<QMenu> menu(editor_->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("EditorContextMenu"));
    menu->addSeparator();
    for (const QPointer<QAction>& action : actions_) {
      if (action) menu->addAction(action);
    }
    menu->exec(where);
    return true;
  }

 private:
  QPlainTextEdit* editor_;
  QList<QPointer<QAction>> actions_;
};

}  // namespace

void appendToContextMenu(QPlainTextEdit* editor, const QList<QAction*>& actions) {
  auto* filter = new ContextMenuFilter(editor, actions);
  editor->installEventFilter(filter);
  editor->viewport()->installEventFilter(filter);
}

}  // namespace tarvex::ui
