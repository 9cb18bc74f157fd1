/*
 * Converts decoded JPEG images to QImage and loads them from files or bytes, passing decoder
 * errors back through an optional QString. Thumbnails read the header first and ask the decoder
 * for an output no smaller than the fitted size. They smooth-scale the result only when it did not
 * land exactly on that size.
 */
#include "platform/ui/jpeg_qimage.h"

#include <QFile>

#include <cstring>
#include <string_view>

namespace {

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QImage Result(const JpegImage& image, QString* error) {
    // error may be null and is written only on failure; on success it keeps what it held.
    if (!image.Ok && error) *error = QString::fromStdString(image.Error);
    return JpegToQImage(image);
}

// Header first, so the DCT scale can be chosen for the fitted size.
template <typename ReadHeader, typename Decode>
QImage Thumbnail(ReadHeader readHeader, Decode decode, const QSize& box,
                 Qt::AspectRatioMode mode, QString* error) {
    const JpegHeader header = readHeader();
    if (!header.Ok) {
        if (error) *error = QString::fromStdString(header.Error);
        return {};
    }
    if (box.isEmpty()) {
        if (error) *error = QStringLiteral("Empty box");
        return {};
    }
    // The fitted size keeps at least one pixel per side; a 4000x3000 header in a 200x200 box with
    // KeepAspectRatio gives 200x150.
    const QSize target = QSize(header.Width, header.Height).scaled(box, mode).expandedTo({1, 1});
    JpegDecodeOptions options;
    options.MinWidth = target.width();
    options.MinHeight = target.height();
    const QImage decoded = Result(decode(options), error);
    // The options set only a minimum size, so a larger decode is smooth-scaled down to exactly the
    // target.
    if (decoded.isNull() || decoded.size() == target) return decoded;
    return decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage JpegToQImage(const JpegImage& image) {
    if (!image.Ok || image.Width <= 0 || image.Height <= 0) return {};
    QImage out(image.Width, image.Height, QImage::Format_RGB888);
    if (out.isNull()) return {};
    // Rgb is read as packed rows of three bytes per pixel, copied row by row because QImage scan
    // lines may carry padding.
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 3;
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(out.scanLine(y), image.Rgb.data() + rowBytes * y, rowBytes);
    return out;
}

QImage JpegLoadQImage(const QString& path, QString* error) {
    return Result(JpegDecodeFile(QFile::encodeName(path).toStdString()), error);
}

QImage JpegLoadQImage(const QByteArray& bytes, QString* error) {
    return Result(JpegDecode(View(bytes)), error);
}

QImage JpegThumbnail(const QString& path, const QSize& box, Qt::AspectRatioMode mode,
                     QString* error) {
    const std::string file = QFile::encodeName(path).toStdString();
    return Thumbnail([&] { return JpegReadHeaderFile(file); },
                     [&](const JpegDecodeOptions& o) { return JpegDecodeFile(file, o); }, box, mode,
                     error);
}

QImage JpegThumbnail(const QByteArray& bytes, const QSize& box, Qt::AspectRatioMode mode,
                     QString* error) {
    return Thumbnail([&] { return JpegReadHeader(View(bytes)); },
                     [&](const JpegDecodeOptions& o) { return JpegDecode(View(bytes), o); }, box,
                     mode, error);
}
