#pragma once
// The pictures of the results row, decoded through libjpeg: the user's
// photo as the two thumbnails, and a downloaded look-alike for its box.
#include <QPixmap>
#include <QSize>
#include <QString>

inline constexpr QSize kThumbnailSize{78, 78};   // Foto1
inline constexpr QSize kYourPhotoSize{128, 128};  // Foto2
inline constexpr QSize kResultBoxSize{128, 128};  // Image1 to Image3

// Both thumbnails of the photo from one decode (at the smallest DCT scale
// that still covers the larger box), each stretched smoothly to its box.
// Null pixmaps when the photo cannot be decoded.
struct PhotoThumbnails {
    QPixmap Thumbnail;  // kThumbnailSize
    QPixmap YourPhoto;  // kYourPhotoSize
};
PhotoThumbnails LoadPhotoThumbnails(const QString& path);

// A look-alike's picture for its box: at its own size when it fits, or
// fitted into the box (decoded at a reduced DCT scale) when larger. A null
// pixmap when the file is missing or no readable JPEG.
QPixmap LoadResultPicture(const QString& path, QSize box = kResultBoxSize);
