#include "app/result_pictures.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/exif_thumbnail.h"
#include "platform/core/jpeg_decode.h"
#include "platform/ui/jpeg_qimage.h"

namespace {

// Enough for the segments before the first scan of a camera's photo: the
// EXIF block is at most 64 KiB, and the frame header follows soon after.
constexpr qint64 kPhotoStartBytes = 256 * 1024;
// No camera writes a thumbnail near this size; a larger one is not decoded.
constexpr std::uint64_t kExifThumbnailMaxPixels = 4'000'000;

std::string PhotoStart(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.read(kPhotoStartBytes);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool Covers(const QImage& image, QSize box) {
    return !image.isNull() && image.width() >= box.width() && image.height() >= box.height();
}

QImage Fitted(const QImage& image, QSize box) {
    if (image.isNull() || image.size() == box) return image;
    return image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage UsableExifThumbnail(std::string_view photoStart) {
    const ExifThumbnail exif = FindExifThumbnail(photoStart);
    if (!exif.Found) return {};
    // The windows draw the photo's pixels as they stand, whatever its
    // Orientation says; a thumbnail turned otherwise would show differently.
    const int photoOrientation = exif.PhotoOrientation == 0 ? 1 : exif.PhotoOrientation;
    if (exif.ThumbnailOrientation != 0 && exif.ThumbnailOrientation != photoOrientation) return {};
    const JpegHeader photo = JpegReadHeader(photoStart);
    if (!photo.Ok) return {};
    JpegDecodeOptions options;
    options.MaxPixels = kExifThumbnailMaxPixels;
    const JpegImage thumb = JpegDecode(exif.Jpeg, options);
    if (!thumb.Ok) return {};
    // Letterboxed thumbnails (a 3:2 photo in a 4:3 thumbnail with black
    // bands) and cut-out ones differ from the photo in proportions.
    const std::int64_t skew = static_cast<std::int64_t>(thumb.Width) * photo.Height -
                              static_cast<std::int64_t>(thumb.Height) * photo.Width;
    if (std::abs(skew) > std::max(photo.Width, photo.Height)) return {};
    return JpegToQImage(thumb);
}

PhotoThumbnailImages DecodePhotoThumbnails(const QString& path) {
    const QImage exif = UsableExifThumbnail(PhotoStart(path));
    QImage decoded;
    if (!Covers(exif, kThumbnailSize) || !Covers(exif, kYourPhotoSize)) {
        JpegDecodeOptions options;
        options.MinWidth = kYourPhotoSize.width();
        options.MinHeight = kYourPhotoSize.height();
        decoded = JpegToQImage(JpegDecodeFile(QFile::encodeName(path).toStdString(), options));
        if (decoded.isNull()) return {};
    }
    auto fitted = [&](QSize box) { return Fitted(Covers(exif, box) ? exif : decoded, box); };
    return {fitted(kThumbnailSize), fitted(kYourPhotoSize)};
}

PhotoThumbnails ToPixmaps(const PhotoThumbnailImages& images) {
    if (images.Thumbnail.isNull() || images.YourPhoto.isNull()) return {};
    return {QPixmap::fromImage(images.Thumbnail), QPixmap::fromImage(images.YourPhoto)};
}

PhotoThumbnails LoadPhotoThumbnails(const QString& path) { return ToPixmaps(DecodePhotoThumbnails(path)); }

QPixmap LoadResultPicture(const QString& path, QSize box) {
    const JpegHeader header = JpegReadHeaderFile(QFile::encodeName(path).toStdString());
    if (!header.Ok) return {};
    const QImage image = header.Width <= box.width() && header.Height <= box.height()
                             ? JpegLoadQImage(path)
                             : JpegThumbnail(path, box, Qt::KeepAspectRatio);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}
