#pragma once
// NumberFormatDialog: "号码格式", how the window's runs read each line's
// number (NumberForm.h): 按国内号码比较 (national), 号码在第 N 列 with its
// delimiter (found from the text, or given), and 只输出号码 (normalize,
// offered only with one of the other two). Below them, a preview of the
// numbers file's first lines (kPreviewLines; only the file's start is read,
// once, as a run reads it: NumbersStream, readTextStart) with, per line,
// the number the current choice compares and whether it is a mobile
// number, a column's header line marked 表头; it follows every change of
// the choice. A missing, unreadable or empty file is said in the preview.
// 确定 accepts the choice (form()), 取消 leaves it.
//
// Threads: window thread only.

#include <string>

#include <QDialog>
#include <QString>

#include "engine/filter/NumberForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tarvex::ui {

class NumberFormatDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPreviewLines = 20;
  // The preview's columns.
  enum PreviewColumn { kLineColumn, kTextColumn, kNumberColumn, kMobileColumn, kPreviewColumns };

  // Starts from `form`; `numbersPath` is the numbers field's text.
  NumberFormatDialog(const NumberForm& form, const QString& numbersPath, QWidget* parent = nullptr);

  // The choice as it stands (the delimiter '\0' when it is to be found).
  NumberForm form() const;

 private:
  void readStart(const QString& path);
  void showChoice();
  void showPreview();

  // The file's start as a run reads it, and whether it was read (else the
  // preview says why in previewNote_).
  std::string start_;
  bool startRead_ = false;
  bool wholeFile_ = false;  // start_ is all of the text
  QString unreadable_;

  QCheckBox* national_ = nullptr;
  QCheckBox* column_ = nullptr;
  QSpinBox* columnNumber_ = nullptr;
  QLabel* columnAfter_ = nullptr;
  QComboBox* delimiter_ = nullptr;
  QCheckBox* normalize_ = nullptr;
  QLabel* previewNote_ = nullptr;
  QTableWidget* preview_ = nullptr;
};

}  // namespace tarvex::ui
