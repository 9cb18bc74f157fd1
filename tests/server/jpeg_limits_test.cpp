// What one uploaded photo may cost the server: files built to be slow to
// decode are refused, and a file that lacks picture data is never taken for
// a whole picture, even when it ends with a proper end marker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "server/face_normaliser.h"
#include "server/imaging/jpeg_codec.h"
#include "tests/server/server_test_support.h"

namespace vs = velmora::server;

namespace {

std::string Progressive(int width, int height) {
    vs::JpegEncodeOptions options;
    options.progressive = true;
    options.quality = 85;
    return vs::EncodeJpeg(servertest::PupilPhoto(width, height, {width * 0.4, height * 0.45}, {width * 0.6, height * 0.45}),
                          options);
}

// The first `fraction` of the file, then an end marker.
std::string CutWithEnd(const std::string& jpeg, double fraction) {
    return jpeg.substr(0, static_cast<std::size_t>(static_cast<double>(jpeg.size()) * fraction)) + "\xFF\xD9";
}

TEST(JpegLimits, RepeatedScansAreRefusedBeyondTheScanLimit) {
    const std::string normal = Progressive(320, 240);
    ASSERT_EQ(vs::DecodeJpeg(normal).status, vs::JpegStatus::Ok);
    // The second scan (the first AC scan of luminance) repeated.
    const std::string bomb = servertest::RepeatedScanJpeg(normal, 1, vs::kMaxJpegScans);
    ASSERT_FALSE(bomb.empty());
    EXPECT_EQ(vs::DecodeJpeg(bomb).status, vs::JpegStatus::TooCostly);
    vs::JpegDecodeOptions unlimited;
    unlimited.max_scans = 0;
    EXPECT_EQ(vs::DecodeJpeg(bomb, unlimited).status, vs::JpegStatus::Ok) << "the file itself decodes";
    // As an upload: the photo is refused, and quickly.
    const auto start = std::chrono::steady_clock::now();
    const vs::NormalisedFace face = vs::NormalisePhoto(bomb, {128, 108, 192, 108});
    EXPECT_EQ(face.problem, vs::PhotoProblem::TooCostly);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(JpegLimits, DecodingStopsWhenTheProcessorTimeIsSpentOrTheCallerGivesUp) {
    const std::string big = Progressive(2400, 1800);
    vs::JpegDecodeOptions options;
    options.max_cpu_seconds = 1e-4;
    EXPECT_EQ(vs::DecodeJpeg(big, options).status, vs::JpegStatus::TooCostly);
    options.max_cpu_seconds = 60;
    EXPECT_EQ(vs::DecodeJpeg(big, options).status, vs::JpegStatus::Ok);
    std::atomic<bool> abandon{true};
    options.abandon = &abandon;
    EXPECT_EQ(vs::DecodeJpeg(big, options).status, vs::JpegStatus::TooCostly);
    vs::PhotoLimits limits;
    limits.abandon = &abandon;
    EXPECT_EQ(vs::NormalisePhoto(big, {960, 810, 1440, 810}, limits).problem, vs::PhotoProblem::TooCostly);
}

TEST(JpegLimits, AFileCutShortIsTruncatedEvenWithAnEndMarker) {
    const std::string baseline = servertest::Jpeg(servertest::PupilPhoto(320, 240, {128, 108}, {192, 108}));
    const std::string progressive = Progressive(320, 240);
    struct Case {
        const char* what;
        std::string jpeg;
    };
    const Case cases[] = {
        {"baseline, 60% and EOI", CutWithEnd(baseline, 0.6)},
        {"baseline, 90% and EOI", CutWithEnd(baseline, 0.9)},
        {"baseline, 60% without EOI", baseline.substr(0, baseline.size() * 6 / 10)},
        {"progressive, inside the last scan and EOI", CutWithEnd(progressive, 0.97)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vs::DecodeJpeg(c.jpeg).status, vs::JpegStatus::Truncated);
        EXPECT_EQ(vs::NormalisePhoto(c.jpeg, {128, 108, 192, 108}).problem, vs::PhotoProblem::Truncated);
    }
    EXPECT_EQ(vs::DecodeJpeg(baseline).status, vs::JpegStatus::Ok);
}

}  // namespace
