// The EXIF thumbnail finder on blocks as cameras write them, in both byte
// orders, and on blocks cut short or pointing anywhere: it finds the
// thumbnail only where it lies whole inside the segment.
#include "platform/core/exif_thumbnail.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/jpeg_decode.h"
#include "support/exif_fixture.h"
#include "tests/platform/jpeg_test_images.h"

namespace {

using exiftest::ExifApp1;
using exiftest::ExifLayout;
using exiftest::WithSegment;

const std::string& Photo() {
    static const std::string photo = jpegtest::Encode(96, 64);
    return photo;
}
const std::string& Thumb() {
    static const std::string thumb = jpegtest::Solid(24, 16, 200, 30, 30);
    return thumb;
}

TEST(ExifThumbnail, FoundInEitherByteOrderWithBothOrientations) {
    struct Case {
        const char* name;
        ExifLayout layout;
    } cases[] = {
        {"little-endian, no orientation", {false, 0, 0, 6}},
        {"big-endian, no orientation", {true, 0, 0, 6}},
        {"little-endian, turned photo", {false, 6, 0, 6}},
        {"big-endian, both turned", {true, 8, 3, 6}},
        {"no compression tag", {false, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string photo = WithSegment(Photo(), ExifApp1(Thumb(), c.layout));
        const ExifThumbnail found = FindExifThumbnail(photo);
        ASSERT_TRUE(found.Found);
        EXPECT_EQ(found.Jpeg, Thumb());
        EXPECT_GE(found.Jpeg.data(), photo.data());
        EXPECT_EQ(found.PhotoOrientation, c.layout.PhotoOrientation);
        EXPECT_EQ(found.ThumbnailOrientation, c.layout.ThumbnailOrientation);
        EXPECT_TRUE(JpegDecode(found.Jpeg).Ok);
    }
}

TEST(ExifThumbnail, FoundAfterOtherSegmentsAndFillBytes) {
    const std::string jfif("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    const std::string photo =
        WithSegment(Photo(), jfif + std::string("\xFF\xFF", 2) + ExifApp1(Thumb()));
    const ExifThumbnail found = FindExifThumbnail(photo);
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Jpeg, Thumb());
}

TEST(ExifThumbnail, NothingWhereThereIsNoUsableThumbnail) {
    const std::string app1 = ExifApp1(Thumb());
    std::string notExif = app1;
    notExif[4] = 'X';
    std::string badTiff = app1;
    badTiff[10] = 'Q';
    std::string notJpeg = app1;
    notJpeg[app1.size() - Thumb().size()] = 0;  // the thumbnail's SOI
    std::string longer = app1;  // IFD1 announces one byte more than the segment holds
    const std::size_t lengthEntry = longer.find(std::string("\x02\x02\x04\x00", 4));
    ASSERT_NE(lengthEntry, std::string::npos);
    const std::size_t oneMore = Thumb().size() + 1;
    for (int i = 0; i < 4; ++i) longer[lengthEntry + 8 + i] = static_cast<char>((oneMore >> (8 * i)) & 0xFF);
    std::string farOffset = app1;  // IFD0 placed beyond the block
    farOffset[14] = static_cast<char>(0xF0);
    farOffset[15] = static_cast<char>(0xFF);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no EXIF block", Photo()},
        {"APP1 of another kind", WithSegment(Photo(), notExif)},
        {"no TIFF byte order", WithSegment(Photo(), badTiff)},
        {"thumbnail is no JPEG", WithSegment(Photo(), notJpeg)},
        {"thumbnail runs past the segment", WithSegment(Photo(), longer)},
        {"directory beyond the block", WithSegment(Photo(), farOffset)},
        {"uncompressed thumbnail", WithSegment(Photo(), ExifApp1(Thumb(), {false, 0, 0, 1}))},
        {"not a JPEG at all", "GIF89a" + app1},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(FindExifThumbnail(c.bytes).Found);
    }
}

TEST(ExifThumbnail, EveryCutOfTheBlockIsSafeAndFindsNothingPartial) {
    // The finder reads only what it is given: a file's start cut anywhere
    // inside the EXIF block gives nothing, never a thumbnail running past
    // the cut.
    const std::string app1 = ExifApp1(Thumb(), {true, 6, 6, 6});
    const std::string photo = WithSegment(Photo(), app1);
    const std::size_t end = 2 + app1.size();
    for (std::size_t cut = 0; cut < end; ++cut) {
        const std::string start = photo.substr(0, cut);
        const ExifThumbnail found = FindExifThumbnail(start);
        EXPECT_FALSE(found.Found) << cut;
    }
    EXPECT_TRUE(FindExifThumbnail(photo.substr(0, end + 4)).Found);
}

TEST(ExifThumbnail, SegmentsAfterTheFirstScanAreNotLookedAt) {
    // An EXIF block inside the entropy-coded data is no EXIF block.
    const std::size_t sos = Photo().find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    const std::string late = Photo().substr(0, sos) + std::string("\xFF\xDA\x00\x02", 4) + ExifApp1(Thumb());
    EXPECT_FALSE(FindExifThumbnail(late).Found);
}

}  // namespace
