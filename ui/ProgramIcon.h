#pragma once
// The pictures built into the program: the window's icon and the speed
// buttons' drawn pictures, all from the "icons" resource. Their sources are
// the SVGs under ui/icons. A normal build draws them at run time through
// Qt's SVG plugin; a build with TARVEX_PNG_PICTURES (Windows) carries PNG
// copies rendered from them at build time in the sizes the window uses, so
// it needs no SVG plugin.

#include <QIcon>
#include <QImage>
#include <QString>

namespace tarvex::ui {

QIcon programIcon();

// The picture `name` ("start", "stop-disabled", "tarvex", ...) drawn at
// size x size pixels; a null image when there is no such picture or it
// cannot be drawn.
QImage drawnPicture(const QString& name, int size);

}  // namespace tarvex::ui
