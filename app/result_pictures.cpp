#include "app/result_pictures.h"

#include <QFile>
#include <QImage>

#include "platform/core/jpeg_decode.h"
#include "platform/ui/jpeg_qimage.h"

PhotoThumbnails LoadPhotoThumbnails(const QString& path) {
    JpegDecodeOptions options;
    options.MinWidth = kYourPhotoSize.width();
    options.MinHeight = kYourPhotoSize.height();
    const QImage decoded = JpegToQImage(JpegDecodeFile(QFile::encodeName(path).toStdString(), options));
    if (decoded.isNull()) return {};
    auto fitted = [&](QSize box) {
        return QPixmap::fromImage(
            decoded.size() == box ? decoded
                                  : decoded.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    };
    return {fitted(kThumbnailSize), fitted(kYourPhotoSize)};
}

QPixmap LoadResultPicture(const QString& path, QSize box) {
    const JpegHeader header = JpegReadHeaderFile(QFile::encodeName(path).toStdString());
    if (!header.Ok) return {};
    const QImage image = header.Width <= box.width() && header.Height <= box.height()
                             ? JpegLoadQImage(path)
                             : JpegThumbnail(path, box, Qt::KeepAspectRatio);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
