#pragma once
// A menu's entries as a test compares them: "objectName text" for each
// action, "-" for a separator, in order.

#include <QAction>
#include <QMenu>
#include <QStringList>

inline QStringList menuEntries(const QMenu& menu) {
  QStringList entries;
  for (QAction* a : menu.actions()) {
    entries << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + " " + a->text());
  }
  return entries;
}
