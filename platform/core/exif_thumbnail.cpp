/*
 * Finds the JPEG thumbnail of an EXIF block without decoding the photo. FindExifThumbnail walks
 * the segments after SOI, skipping fill bytes, until SOS, EOI, a bad length or kExifMaxSegments.
 * It hands each APP1 payload to FromExifBlock. That function checks the Exif header and the TIFF
 * byte order, then reads IFD0 for the photo's orientation and its link to IFD1. From IFD1 it reads
 * compression, orientation and the thumbnail's offset and length, all relative to the TIFF header.
 * Tiff's U16 and U32 read unchecked, so every caller checks the range with Has first.
 */
#include "platform/core/exif_thumbnail.h"

#include <cstdint>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kApp1 = 0xE1;

constexpr std::uint16_t kTagCompression = 0x0103;
constexpr std::uint16_t kTagOrientation = 0x0112;
constexpr std::uint16_t kTagJpegOffset = 0x0201;
constexpr std::uint16_t kTagJpegLength = 0x0202;
constexpr std::uint32_t kCompressionJpeg = 6;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

// The cast through unsigned char keeps bytes of 0x80 and above from sign-extending.
unsigned Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }

// The TIFF structure inside the EXIF block, in its own byte order.
struct Tiff {
    std::string_view bytes;
    bool bigEndian = false;

    // Checking at <= size first keeps the subtraction from wrapping, and comparing count to the
    // remainder avoids computing at + count.
    bool Has(std::size_t at, std::size_t count) const { return at <= bytes.size() && count <= bytes.size() - at; }
    std::uint32_t U16(std::size_t at) const {
        return bigEndian ? (Byte(bytes, at) << 8) | Byte(bytes, at + 1) : Byte(bytes, at) | (Byte(bytes, at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        // For example, little-endian bytes 08 00 00 00 give 8.
        return bigEndian ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
    }
};

struct Directory {
    bool ok = false;
    std::uint32_t next = 0;  // offset of the following directory, 0 for none
    int orientation = 0;
    std::uint32_t compression = 0;
    std::uint32_t jpegOffset = 0;
    std::uint32_t jpegLength = 0;
    bool hasJpeg = false;
};

// A SHORT or LONG value held in the entry itself.
bool Scalar(const Tiff& t, std::size_t entry, std::uint32_t& value) {
    // A 12-byte entry holds the tag at 0, type at 2, count at 4 and value at 8. Only single values
    // are accepted; other types or counts make the caller skip the entry.
    const std::uint32_t type = t.U16(entry + 2);
    if (t.U32(entry + 4) != 1) return false;
    if (type == kTypeShort) value = t.U16(entry + 8);
    else if (type == kTypeLong) value = t.U32(entry + 8);
    else return false;
    return true;
}

Directory ReadDirectory(const Tiff& t, std::uint32_t offset) {
    Directory d;
    if (!t.Has(offset, 2)) return d;
    const std::uint32_t count = t.U16(offset);
    // One range check covers all entries plus the 4-byte next-directory link, so the reads below
    // need no further checks. The entry cap bounds count * 12.
    if (count > static_cast<std::uint32_t>(kExifMaxEntries) || !t.Has(offset + 2, count * 12u + 4u)) return d;
    bool haveOffset = false, haveLength = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = offset + 2 + i * 12u;
        std::uint32_t value = 0;
        if (!Scalar(t, entry, value)) continue;
        switch (t.U16(entry)) {
        // Only the low 16 bits are kept. A tag that repeats takes its last value.
        case kTagOrientation: d.orientation = static_cast<int>(value & 0xFFFF); break;
        case kTagCompression: d.compression = value; break;
        case kTagJpegOffset: d.jpegOffset = value; haveOffset = true; break;
        case kTagJpegLength: d.jpegLength = value; haveLength = true; break;
        default: break;
        }
    }
    d.next = t.U32(offset + 2 + count * 12u);
    // Both tags are needed; either alone leaves hasJpeg false.
    d.hasJpeg = haveOffset && haveLength;
    d.ok = true;
    return d;
}

ExifThumbnail FromExifBlock(std::string_view block) {
    ExifThumbnail found;
    static constexpr std::string_view kExifHeader("Exif\0\0", 6);
    // A block shorter than six bytes gives a shorter view and so fails the comparison.
    if (block.substr(0, kExifHeader.size()) != kExifHeader) return found;
    Tiff t{block.substr(kExifHeader.size())};
    if (!t.Has(0, 8)) return found;
    // "II" means little-endian and "MM" big-endian, each followed by 42 in that order.
    if (t.bytes.substr(0, 4) == std::string_view("II*\0", 4)) t.bigEndian = false;
    else if (t.bytes.substr(0, 4) == std::string_view("MM\0*", 4)) t.bigEndian = true;
    else return found;

    // The first IFD's offset is the U32 at byte 4 of the TIFF header.
    const Directory ifd0 = ReadDirectory(t, t.U32(4));
    if (!ifd0.ok || ifd0.next == 0) return found;
    const Directory ifd1 = ReadDirectory(t, ifd0.next);
    // At least 4 bytes, so the two SOI bytes checked below exist.
    if (!ifd1.ok || !ifd1.hasJpeg || ifd1.jpegLength < 4) return found;
    // Compression 6 is a JPEG thumbnail; a writer that leaves the tag out
    // still says so by the two JPEG tags.
    if (ifd1.compression != 0 && ifd1.compression != kCompressionJpeg) return found;
    if (!t.Has(ifd1.jpegOffset, ifd1.jpegLength)) return found;
    const std::string_view jpeg = t.bytes.substr(ifd1.jpegOffset, ifd1.jpegLength);
    if (Byte(jpeg, 0) != kMarker || Byte(jpeg, 1) != kSoi) return found;
    found.Found = true;
    found.Jpeg = jpeg;
    found.PhotoOrientation = ifd0.orientation;
    found.ThumbnailOrientation = ifd1.orientation;
    return found;
}

}  // namespace

ExifThumbnail FindExifThumbnail(std::string_view b) {
    // Needs SOI, plus room for at least one marker and its length.
    if (b.size() < 4 || Byte(b, 0) != kMarker || Byte(b, 1) != kSoi) return {};
    std::size_t at = 2;
    for (int segment = 0; segment < kExifMaxSegments; ++segment) {
        // Fill bytes (any number of 0xFF) may stand before a marker.
        while (at < b.size() && Byte(b, at) == kMarker && at + 1 < b.size() && Byte(b, at + 1) == kMarker) ++at;
        if (at + 4 > b.size() || Byte(b, at) != kMarker) return {};
        const unsigned marker = Byte(b, at + 1);
        if (marker == kSos || marker == kEoi) return {};
        // The big-endian length counts its own 2 bytes but not the marker. For FF E1 00 10, the
        // data is 14 bytes and the next marker is at at + 18.
        const std::size_t length = (Byte(b, at + 2) << 8) | Byte(b, at + 3);
        if (length < 2 || length - 2 > b.size() - (at + 4)) return {};
        if (marker == kApp1) {
            const ExifThumbnail found = FromExifBlock(b.substr(at + 4, length - 2));
            // An APP1 that is not usable EXIF, such as another kind of metadata, does not end the
            // search.
            if (found.Found) return found;
        }
        at += 2 + length;
    }
    return {};
}
