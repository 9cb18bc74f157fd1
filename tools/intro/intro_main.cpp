// Writes the intro animation to the file named on the command line.
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/avi_writer.h"
#include "platform/core/jpeg_encode.h"
#include "tools/intro/intro_frames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.avi>\n", argv[0]);
        return 2;
    }
    // Without a display the offscreen platform is used; a platform the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Small flat drawings: full-resolution colour keeps the thin blue lines
    // from bleeding into the white ground.
    JpegEncodeOptions options;
    options.Quality = 92;
    options.Sampling = JpegSampling::Yuv444;
    std::vector<std::string> frames;
    for (int i = 0; i < kIntroFrames; ++i) {
        const QImage frame = DrawIntroFrame(i);
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(kIntroWidth) * kIntroHeight * 3);
        for (int y = 0; y < kIntroHeight; ++y) {
            const uchar* line = frame.constScanLine(y);
            // Only width·3 bytes of each scan line are copied, so any padding at the row ends is
            // dropped and the rows are packed tightly for the encoder.
            rgb.insert(rgb.end(), line, line + kIntroWidth * 3);
        }
        const JpegEncoded jpeg = JpegEncodeRgb(rgb.data(), kIntroWidth, kIntroHeight, options);
        // The first frame that fails to encode ends the run with exit code 1, before anything is
        // written.
        if (!jpeg.Ok) {
            std::fprintf(stderr, "frame %d: %s\n", i, jpeg.Error.c_str());
            return 1;
        }
        frames.push_back(jpeg.Bytes);
    }
    const AviWriteResult avi =
        AviWriteMjpeg(frames, kIntroWidth, kIntroHeight, kIntroFramesPerSecond);
    if (!avi.Ok) {
        std::fprintf(stderr, "%s\n", avi.Error.c_str());
        return 1;
    }
    // Writing to a temporary file and renaming it means the named file is replaced only by a
    // complete one.
    const std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::perror(tmp.c_str());
        return 1;
    }
    const bool written = std::fwrite(avi.Bytes.data(), 1, avi.Bytes.size(), f) == avi.Bytes.size();
    // fclose is checked because buffered data can fail to flush there; on any failure the
    // temporary file is removed.
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
