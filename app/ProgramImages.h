#pragma once
#include <QIcon>
#include <QPixmap>

class QString;

namespace vorel {

// Makes the program's images (":/images/...") readable; once is enough, more costs nothing.
void UseProgramResources();

// The program's icon, with its pixels doubled and tripled for screens of two and three device
// pixels a point: every window, dialog and box of the program carries it.
QIcon ProgramIcon();

// The picture at path (a resource of the program, drawn pixel by pixel) for a screen of
// devicePixelRatio device pixels a point: each of its pixels becomes a square of the next whole
// number of device pixels, never a smoothed blend, so that it stays sharp when scaled up. Its
// size in points is the picture's own. A null pixmap when path cannot be read.
QPixmap PixelArt(const QString& path, qreal devicePixelRatio);

}  // namespace vorel
