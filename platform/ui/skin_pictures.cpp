#include "platform/ui/skin_pictures.h"

#include <QFile>

QString DoubleSizePicturePath(const QString& path) {
    static const QString png = QStringLiteral(".png");
    if (!path.endsWith(png) || path.endsWith(QStringLiteral("@2x.png"))) return {};
    return path.left(path.size() - png.size()) + QStringLiteral("@2x.png");
}

QPixmap LoadSkinPicture(const QString& path, qreal scale) {
    if (scale > 1.0) {
        const QString large = DoubleSizePicturePath(path);
        if (!large.isEmpty() && QFile::exists(large)) {
            QPixmap picture(large);
            if (!picture.isNull()) {
                picture.setDevicePixelRatio(2.0);
                return picture;
            }
        }
    }
    return QPixmap(path);
}
