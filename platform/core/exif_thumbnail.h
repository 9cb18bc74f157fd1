#pragma once
// The thumbnail a camera or phone embeds in a JPEG's EXIF block (APP1): a
// small JPEG of the same picture, found without decoding the photo. The
// bytes come from outside the program, so every offset and count is checked
// against the segment; nothing is read outside the given bytes.
#include <cstddef>
#include <string_view>

// Markers and EXIF directories looked at before giving up: a real photo has
// its EXIF block among its first few segments, and IFD0 holds a few dozen
// entries.
inline constexpr int kExifMaxSegments = 16;
inline constexpr int kExifMaxEntries = 1000;

struct ExifThumbnail {
    bool Found = false;
    // The embedded JPEG, a view into the bytes given.
    std::string_view Jpeg;
    // The Orientation tags of the photo (IFD0) and of the thumbnail (IFD1);
    // 0 where the tag is absent.
    int PhotoOrientation = 0;
    int ThumbnailOrientation = 0;
};

// Looks through the segments before the first scan of a JPEG's beginning
// (the whole file is not needed) for an EXIF block with a JPEG thumbnail.
ExifThumbnail FindExifThumbnail(std::string_view jpegStart);
