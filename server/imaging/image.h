#pragma once
// Plain pixel buffers shared by the codec, the painter and the recogniser.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::server {

// 8-bit RGB, three bytes per pixel, rows from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// Grey levels 0..255 as floats, rows from the top.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<float> value;

    GreyImage() = default;
    GreyImage(int w, int h) : width(w), height(h), value(static_cast<std::size_t>(w) * h, 0.0f) {}
    float& at(int x, int y) { return value[static_cast<std::size_t>(y) * width + x]; }
    float at(int x, int y) const { return value[static_cast<std::size_t>(y) * width + x]; }
};

// A point in pixel coordinates: integers name pixel centres.
struct PointF {
    double x = 0;
    double y = 0;
};

}  // namespace velmora::server
