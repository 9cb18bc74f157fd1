#pragma once
// JPEG pictures for the windows: libjpeg's pixels as QImage, and thumbnails
// decoded at a reduced DCT scale, then scaled smoothly to the box.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/core/jpeg_decode.h"

// The decoded pixels as Format_RGB888; a null image when the decode failed.
QImage JpegToQImage(const JpegImage& image);

// The whole picture; a null image (and the reason in error) on any failure.
QImage JpegLoadQImage(const QString& path, QString* error = nullptr);
QImage JpegLoadQImage(const QByteArray& bytes, QString* error = nullptr);

// The picture scaled to the box: KeepAspectRatio fits it inside (small
// pictures grow too), IgnoreAspectRatio stretches it to fill the box.
QImage JpegThumbnail(const QString& path, const QSize& box,
                     Qt::AspectRatioMode mode = Qt::KeepAspectRatio, QString* error = nullptr);
QImage JpegThumbnail(const QByteArray& bytes, const QSize& box,
                     Qt::AspectRatioMode mode = Qt::KeepAspectRatio, QString* error = nullptr);
