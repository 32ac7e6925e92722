#include "app/ProgramImages.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>

// The program's images are compiled into the UI library; a static library needs its resources
// registered by hand, outside any namespace.
static void RegisterProgramResources() { Q_INIT_RESOURCE(vorel); }

namespace vorel {

void UseProgramResources() {
    static const bool registered = (RegisterProgramResources(), true);
    (void)registered;
}

namespace {

// Each pixel of image as a factor x factor square.
QPixmap Enlarged(const QImage& image, int factor) {
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(factor);
    return pixmap;
}

}  // namespace

QPixmap PixelArt(const QString& path, qreal devicePixelRatio) {
    UseProgramResources();
    const QImage image(path);
    if (image.isNull()) return {};
    const int factor = std::max(1, static_cast<int>(std::ceil(devicePixelRatio - 0.01)));
    return Enlarged(image, factor);
}

QIcon ProgramIcon() {
    UseProgramResources();
    const QImage image(QStringLiteral(":/images/vorel.png"));
    QIcon icon;
    if (image.isNull()) return icon;
    for (int factor = 1; factor <= 3; ++factor) icon.addPixmap(Enlarged(image, factor));
    return icon;
}

}  // namespace vorel
