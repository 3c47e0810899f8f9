#pragma once
// The pictures built into the program: the window's icon and the paths of
// the speed buttons' drawn pictures, all from the "icons" resource (SVG
// sources under ui/icons, drawn through Qt's SVG plugin).

#include <QIcon>
#include <QString>

namespace tarvex::ui {

QIcon programIcon();

// ":/icons/<name>.svg"; makes sure the resource is registered first.
QString picturePath(const QString& name);

}  // namespace tarvex::ui
