#include "platform/ui/skin_pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QPixmapCache>
#include <QResource>

namespace {

// The picture's encoded bytes, without copying those of a resource.
QByteArray EncodedBytes(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       static_cast<qsizetype>(resource.size()));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Qt's pixmap cache holds the decoded pictures, keyed by their bytes and
// the ratio they are drawn at: the same bytes under another name find
// theirs, the same bytes at another ratio do not.
QPixmap DecodeOnce(const QString& path, qreal ratio) {
    const QByteArray bytes = EncodedBytes(path);
    if (bytes.isEmpty()) return {};
    // Room for every double-size picture at once, so none is decoded twice.
    constexpr int kCacheKiB = 32 * 1024;
    if (QPixmapCache::cacheLimit() < kCacheKiB) QPixmapCache::setCacheLimit(kCacheKiB);
    const QString key = QStringLiteral("velmora-skin:%1@%2")
                            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()))
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        // Straight to Qt's own PNG reader: left to guess, the reader loads
        // every image format plug-in first, even when told the kind.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        pixmap = QPixmap::fromImage(reader.read());
    } else {
        pixmap.loadFromData(bytes);
    }
    if (pixmap.isNull()) return pixmap;
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

QString DoubleSizePicturePath(const QString& path) {
    static const QString png = QStringLiteral(".png");
    if (!path.endsWith(png) || path.endsWith(QStringLiteral("@2x.png"))) return {};
    return path.left(path.size() - png.size()) + QStringLiteral("@2x.png");
}

QPixmap LoadSkinPicture(const QString& path, qreal scale) {
    if (scale > 1.0) {
        const QString large = DoubleSizePicturePath(path);
        if (!large.isEmpty() && QFile::exists(large)) {
            QPixmap picture = DecodeOnce(large, 2.0);
            if (!picture.isNull()) return picture;
        }
    }
    return DecodeOnce(path, 1.0);
}
