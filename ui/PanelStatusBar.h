#pragma once
// PanelStatusBar: a status bar of fixed-width text panels with a size grip,
// like a form designer's status bar with status panels. Panel i spans from
// the right edge of panel i-1 (0 for the first) to its own right edge; the
// last panel runs to the bar's right edge and grows with it. Each panel is
// a sunken QLabel addressed by its index. Count panels show any count up
// to 2147483647 whole at their fixed width: no indent, and digits narrowed
// (or, where the font cannot be narrowed, made smaller) until ten of the
// widest fit. Window thread only.

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace tarvex::ui {

class PanelStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit PanelStatusBar(QWidget* parent = nullptr);

  // Replaces the panels: one per right edge, plus the last, stretching one.
  void setPanelEdges(const QList<int>& rightEdges);
  // Makes these panels count panels (after setPanelEdges).
  void setCountPanels(const QList<int>& indexes);

  int panelCount() const { return static_cast<int>(panels_.size()); }
  // The panel's label; nullptr outside 0 .. panelCount()-1.
  QLabel* panel(int index) const;
  // Setting or reading a panel that does not exist does nothing / gives "".
  void setPanelText(int index, const QString& text);
  QString panelText(int index) const;
  // Names a value panel for screen readers: its accessible name becomes the
  // caption followed by its text ("待处理总数：12"), kept up to date by
  // setPanelText, since a bare number says nothing.
  void setPanelCaption(int index, const QString& caption);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void layoutPanels();
  void fitCountPanels();

  QList<int> rightEdges_;
  QList<QLabel*> panels_;
  QList<int> countPanels_;
  QList<QString> captions_;  // per panel; empty: named by its text alone
};

}  // namespace tarvex::ui
