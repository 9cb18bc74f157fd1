/*
 * Builds RGB test pictures in memory and encodes them to JPEG with JpegEncodeRgb. Pattern fills
 * the buffer that Encode hands to the encoder, and Solid does the same with one colour.
 * WithHeaderSize works on already encoded bytes, so it can patch the output of either.
 */
#pragma once
// Test pictures encoded on the fly: smooth gradients with fine detail, so
// that any difference in upsampling or cropping shows in the pixels.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/jpeg_encode.h"

namespace jpegtest {

// Red rises left to right and green top to bottom, each shifted by per-pixel noise in -16..15.
// Blue switches between 30 and 220 in 7-by-5 blocks. The fixed seed makes every call give the same
// bytes for the same size.
inline std::vector<std::uint8_t> Pattern(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Linear congruential step; the bits taken below come from the top of the state, not
            // the low bits that repeat quickly.
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>((seed >> 24) & 31) - 16;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // max(…, 1) avoids a division by zero on a picture one pixel wide or high; with width
            // 1, x is always 0 and the ramp gives 0.
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / std::max(width - 1, 1) + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / std::max(height - 1, 1) - noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(((x / 7 + y / 5) % 2) ? 220 : 30);
        }
    }
    return rgb;
}

inline std::string Encode(int width, int height, const JpegEncodeOptions& opt = {}) {
    const std::vector<std::uint8_t> rgb = Pattern(width, height);
    return JpegEncodeRgb(rgb.data(), width, height, opt).Bytes;
}

inline std::string Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                         const JpegEncodeOptions& opt = {}) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return JpegEncodeRgb(rgb.data(), width, height, opt).Bytes;
}

// Rewrites the frame size in the first SOFn marker; empty when there is none.
inline std::string WithHeaderSize(std::string jpeg, int width, int height) {
    // In SOF0 to SOF2 the marker is followed by a two-byte length and a precision byte, so the
    // height is big-endian at i+5..6 and the width at i+7..8. i starts at 2 to pass the SOI
    // marker, and i + 9 < size keeps those bytes in range.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const auto m = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && m >= 0xC0 && m <= 0xC2) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    return {};
}

}  // namespace jpegtest
