/*
 * Judges a drag's contents as a photo. It accepts exactly one local URL naming a regular file
 * whose first three bytes are FF D8 FF, and returns that file's absolute path; anything else gives
 * an empty string.
 */
#include "app/dropped_photo.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// Every JPEG stream starts with the start-of-image marker and the first
// marker of another segment.
bool StartsAsJpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A file shorter than three bytes fails the size check before any byte is compared.
    const QByteArray head = file.read(3);
    return head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
           static_cast<unsigned char>(head[1]) == 0xD8 && static_cast<unsigned char>(head[2]) == 0xFF;
}

}  // namespace

QString DroppedPhoto(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QFileInfo file(urls.front().toLocalFile());
    if (!file.isFile() || !StartsAsJpeg(file.filePath())) return {};
    return file.absoluteFilePath();
}
