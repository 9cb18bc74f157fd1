#pragma once
// An EXIF block (APP1) holding a JPEG thumbnail, laid out as cameras write
// it: TIFF header, IFD0 (the photo's tags), IFD1 (the thumbnail's), then the
// thumbnail's bytes. For tests and the benchmarks.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

struct ExifLayout {
    bool BigEndian = false;
    int PhotoOrientation = 0;      // IFD0 Orientation; 0 leaves the tag out
    int ThumbnailOrientation = 0;  // IFD1 Orientation; 0 leaves the tag out
    int Compression = 6;           // IFD1 Compression; 0 leaves the tag out
};

class TiffWriter {
public:
    explicit TiffWriter(bool bigEndian) : big_(bigEndian) {}
    void U16(std::uint32_t v) {
        if (big_) Put({v >> 8, v});
        else Put({v, v >> 8});
    }
    void U32(std::uint32_t v) {
        if (big_) Put({v >> 24, v >> 16, v >> 8, v});
        else Put({v, v >> 8, v >> 16, v >> 24});
    }
    // One directory at the current position; entries are (tag, type, value).
    void Directory(const std::vector<std::pair<std::uint16_t, std::pair<int, std::uint32_t>>>& entries,
                   std::uint32_t next) {
        U16(static_cast<std::uint32_t>(entries.size()));
        for (const auto& [tag, typed] : entries) {
            U16(tag);
            U16(static_cast<std::uint32_t>(typed.first));
            U32(1);
            if (typed.first == 3) {
                U16(typed.second);
                U16(0);
            } else {
                U32(typed.second);
            }
        }
        U32(next);
    }
    std::string bytes;

private:
    void Put(std::initializer_list<std::uint32_t> values) {
        for (std::uint32_t v : values) bytes += static_cast<char>(v & 0xFF);
    }
    bool big_;
};

// The APP1 segment, marker and length included.
inline std::string ExifApp1(const std::string& thumbnail, const ExifLayout& layout = {}) {
    constexpr int kShort = 3, kLong = 4;
    std::vector<std::pair<std::uint16_t, std::pair<int, std::uint32_t>>> ifd0, ifd1;
    if (layout.PhotoOrientation) ifd0.push_back({0x0112, {kShort, static_cast<std::uint32_t>(layout.PhotoOrientation)}});
    if (layout.Compression) ifd1.push_back({0x0103, {kShort, static_cast<std::uint32_t>(layout.Compression)}});
    if (layout.ThumbnailOrientation)
        ifd1.push_back({0x0112, {kShort, static_cast<std::uint32_t>(layout.ThumbnailOrientation)}});
    const std::uint32_t ifd0At = 8;
    const std::uint32_t ifd1At = ifd0At + 2 + 12 * static_cast<std::uint32_t>(ifd0.size()) + 4;
    const std::uint32_t dataAt = ifd1At + 2 + 12 * static_cast<std::uint32_t>(ifd1.size() + 2) + 4;
    ifd1.push_back({0x0201, {kLong, dataAt}});
    ifd1.push_back({0x0202, {kLong, static_cast<std::uint32_t>(thumbnail.size())}});

    TiffWriter t(layout.BigEndian);
    t.bytes = layout.BigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    t.U32(ifd0At);
    t.Directory(ifd0, ifd1At);
    t.Directory(ifd1, 0);
    const std::string block = std::string("Exif\0\0", 6) + t.bytes + thumbnail;
    const std::size_t length = block.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + block;
}

// The photo with the segment placed right after its SOI marker.
inline std::string WithSegment(const std::string& jpeg, const std::string& segment) {
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace exiftest
