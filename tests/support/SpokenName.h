#pragma once
// What a screen reader hears as a widget's name: the accessible name Qt
// hands to the accessibility bridge. Window thread only.

#include <QAccessible>
#include <QString>
#include <QWidget>

inline QString spokenName(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}
