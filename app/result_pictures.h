#pragma once
// The pictures of the results row, decoded through libjpeg: the user's
// photo as the two thumbnails, and a downloaded look-alike for its box.
#include <QPixmap>
#include <QSize>
#include <QImage>
#include <QString>

#include <string_view>

inline constexpr QSize kThumbnailSize{78, 78};   // Foto1
inline constexpr QSize kYourPhotoSize{128, 128};  // Foto2
inline constexpr QSize kResultBoxSize{128, 128};  // Image1 to Image3

// Both thumbnails of the photo, each stretched smoothly to its box. A box
// that the photo's embedded EXIF thumbnail covers is drawn from it, when it
// shows the photo as the photo's own pixels stand (same proportions, same
// orientation); the others come from one decode of the photo at the
// smallest DCT scale that still covers the larger box. Null when the photo
// cannot be decoded. The images may be made on any thread.
struct PhotoThumbnailImages {
    QImage Thumbnail;  // kThumbnailSize
    QImage YourPhoto;  // kYourPhotoSize
};
PhotoThumbnailImages DecodePhotoThumbnails(const QString& path);

struct PhotoThumbnails {
    QPixmap Thumbnail;  // kThumbnailSize
    QPixmap YourPhoto;  // kYourPhotoSize
};
PhotoThumbnails ToPixmaps(const PhotoThumbnailImages& images);
PhotoThumbnails LoadPhotoThumbnails(const QString& path);

// The embedded EXIF thumbnail of a photo that begins with these bytes, when
// it shows the photo as it stands (the photo's proportions within one of
// its pixels, no orientation of its own); a null image otherwise.
QImage UsableExifThumbnail(std::string_view photoStart);

// A look-alike's picture for its box: at its own size when it fits, or
// fitted into the box (decoded at a reduced DCT scale) when larger. A null
// pixmap when the file is missing or no readable JPEG.
QPixmap LoadResultPicture(const QString& path, QSize box = kResultBoxSize);
