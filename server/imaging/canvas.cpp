/*
 * Holds the supersampled float buffer and turns it into the final 8-bit picture. The constructor
 * sets every sample to one colour, and Resolve averages each pixel's block of samples.
 */
#include "server/imaging/canvas.h"

#include <cstdint>

namespace velmora::server {

Canvas::Canvas(int w, int h, int ss, Colour fill) : width(w), height(h), supersample(ss) {
    // Three floats per sample, width*ss by height*ss samples; a 2x1 canvas at ss 2 holds 8
    // samples, 24 floats.
    rgb.resize(static_cast<std::size_t>(w) * ss * h * ss * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = fill.r;
        rgb[i + 1] = fill.g;
        rgb[i + 2] = fill.b;
    }
}

RgbImage Resolve(const Canvas& canvas) {
    RgbImage out(canvas.width, canvas.height);
    const int ss = canvas.supersample;
    const float norm = 1.0f / static_cast<float>(ss * ss);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            float sum[3] = {0, 0, 0};
            for (int j = 0; j < ss; ++j) {
                const float* row =
                    &canvas.rgb[((static_cast<std::size_t>(y) * ss + j) * canvas.samples_x() + x * ss) * 3];
                for (int i = 0; i < ss * 3; i += 3) {
                    sum[0] += row[i];
                    sum[1] += row[i + 1];
                    sum[2] += row[i + 2];
                }
            }
            std::uint8_t* px = out.at(x, y);
            // Adding 0.5 before the truncating cast rounds to nearest; with ss 2, samples 10, 11,
            // 11, 11 give 43*0.25+0.5 = 11.25, stored as 11.
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<std::uint8_t>(std::clamp(sum[c] * norm + 0.5f, 0.0f, 255.0f));
        }
    }
    return out;
}

}  // namespace velmora::server
