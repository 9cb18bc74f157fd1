#pragma once
// JPEG encoding through libjpeg-turbo: the intro animation's frames and test
// pictures. Failures come back as a result, never by exiting or throwing.
#include <cstdint>
#include <string>

enum class JpegSampling { Yuv444, Yuv422, Yuv420 };

struct JpegEncodeOptions {
    int Quality = 90;
    JpegSampling Sampling = JpegSampling::Yuv420;
    bool Progressive = false;
    bool Grey = false;  // store one grey channel (from the RGB input)
    // Restart markers, as many cameras write them: every RestartInterval
    // MCUs, or every RestartRows MCU rows; none when both are 0.
    int RestartInterval = 0;
    int RestartRows = 0;
};

struct JpegEncoded {
    bool Ok = false;
    std::string Error;
    std::string Bytes;
};

// rgb: width * height * 3 bytes, rows packed.
JpegEncoded JpegEncodeRgb(const std::uint8_t* rgb, int width, int height,
                          const JpegEncodeOptions& options = {});

// cmyk: width * height * 4 bytes as stored in the file; libjpeg writes an
// Adobe marker, so readers take the values as inverted (255 = no ink).
JpegEncoded JpegEncodeCmyk(const std::uint8_t* cmyk, int width, int height, int quality);
