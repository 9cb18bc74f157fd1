#pragma once
// Reader for RIFF AVI files whose video stream is Motion JPEG: the frames are
// the stream's chunks in the 'movi' list, in file order (an idx1 index is not
// needed). Every size field is checked against the bytes present; a
// truncated or corrupt file gives Ok false and an error text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Larger files are not read at all (the program's animations are a few KiB).
inline constexpr std::size_t kAviMaxFileBytes = 256u * 1024 * 1024;
inline constexpr int kAviMaxDimension = 16384;

// A frame's JPEG data: Size bytes at Offset of the file. Size 0 means
// "repeat the previous frame".
struct AviFrame {
    std::size_t Offset = 0;
    std::size_t Size = 0;
};

struct AviMovie {
    bool Ok = false;
    std::string Error;
    int Width = 0;
    int Height = 0;
    // Frame rate as RateNum / RateDen frames per second: the stream header's
    // rate and scale when present, else 1000000 / the main header's
    // microseconds per frame.
    std::uint32_t RateNum = 0;
    std::uint32_t RateDen = 0;
    std::uint32_t MicroSecPerFrame = 0;  // main header, as stored
    std::vector<AviFrame> Frames;

    int FrameCount() const { return static_cast<int>(Frames.size()); }
    double FramesPerSecond() const {
        return RateDen ? static_cast<double>(RateNum) / RateDen : 0.0;
    }
    // Whole frames that have passed after elapsedMicroSec of playing.
    std::int64_t FramesAfter(std::int64_t elapsedMicroSec) const;
};

AviMovie AviRead(std::string_view bytes);

// Reads the whole file into bytes (which the frames point into) and parses it.
AviMovie AviReadFile(const std::string& path, std::string& bytes);

// The frame's JPEG bytes; empty for a repeat frame or an index out of range.
std::string_view AviFrameBytes(std::string_view bytes, const AviMovie& movie, int index);
