#pragma once
// Writes a RIFF AVI with one Motion JPEG video stream and an idx1 index, the
// layout every AVI player reads.
#include <cstdint>
#include <string>
#include <vector>

struct AviWriteResult {
    bool Ok = false;
    std::string Error;
    std::string Bytes;
};

// frames: complete JPEG files, each width x height; fps: whole frames per second.
AviWriteResult AviWriteMjpeg(const std::vector<std::string>& frames, int width, int height,
                             std::uint32_t fps);
