#include "ui/FileDialogCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace tarvex::ui {

namespace {

// Hides a completion popup that shows while its dialog is hidden.
class PopupWithDialog : public QObject {
 public:
  PopupWithDialog(QWidget* popup, QFileDialog* dialog) : QObject(popup), popup_(popup), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == popup_ && event->type() == QEvent::Show && (dialog_ == nullptr || !dialog_->isVisible())) {
      // Hiding from inside its own show would leave Qt's popup stack
      // half-updated; right after it is safe.
      QTimer::singleShot(0, popup_, [popup = QPointer<QWidget>(popup_)] {
        if (popup) popup->hide();
      });
    }
    return false;
  }

 private:
  QWidget* popup_;
  QPointer<QFileDialog> dialog_;
};

}  // namespace

void closeCompletionWithDialog(QFileDialog* dialog) {
  for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
    QAbstractItemView* popup = completer->popup();
    popup->installEventFilter(new PopupWithDialog(popup, dialog));
    QObject::connect(dialog, &QDialog::finished, popup, &QWidget::hide);
  }
}

}  // namespace tarvex::ui
