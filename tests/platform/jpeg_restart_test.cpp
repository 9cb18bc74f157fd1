// Regions of photos with restart markers, decoded from the marker that opens
// an MCU row above them: pixel for pixel what a whole decode shows there,
// for every sampling and restart spacing cameras use; files the cut does
// not fit are decoded whole, as before.
#include "platform/core/jpeg_restart.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/jpeg_decode.h"
#include "platform/jpeg_test_images.h"
#include "support/test_paths.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 480;

JpegEncodeOptions Options(JpegSampling sampling, int interval, int rows, bool grey = false) {
    JpegEncodeOptions o;
    o.Sampling = sampling;
    o.RestartInterval = interval;
    o.RestartRows = rows;
    o.Grey = grey;
    return o;
}

// The region's pixels as a whole decode shows them.
std::string Expected(const JpegImage& full, const JpegRect& r) {
    std::string out;
    for (int y = r.Top; y < r.Top + r.Height; ++y)
        out.append(reinterpret_cast<const char*>(full.Rgb.data()) + (static_cast<std::size_t>(y) * full.Width + r.Left) * 3,
                   static_cast<std::size_t>(r.Width) * 3);
    return out;
}

JpegDecodeOptions Region(const JpegRect& r) {
    JpegDecodeOptions o;
    o.Crop = true;
    o.Region = r;
    return o;
}

TEST(JpegRestart, RegionsFromARestartMarkerEqualTheWholeDecode) {
    struct Case {
        const char* name;
        JpegEncodeOptions options;
        bool cut;  // whether a region starting at row 450 is cut at a marker
    } cases[] = {
        {"4:2:0, a marker every MCU row", Options(JpegSampling::Yuv420, 0, 1), true},
        {"4:2:0, every 3 MCU rows", Options(JpegSampling::Yuv420, 0, 3), true},
        {"4:2:0, every 5 MCUs", Options(JpegSampling::Yuv420, 5, 0), true},
        {"4:2:0, every MCU", Options(JpegSampling::Yuv420, 1, 0), true},
        {"4:2:2, every MCU row", Options(JpegSampling::Yuv422, 0, 1), true},
        {"4:4:4, every 2 MCU rows", Options(JpegSampling::Yuv444, 0, 2), true},
        {"grey, every MCU row", Options(JpegSampling::Yuv444, 0, 1, true), true},
        {"no restart markers", Options(JpegSampling::Yuv420, 0, 0), false},
        {"7 MCUs: no marker opens a row", Options(JpegSampling::Yuv420, 7, 0), false},
    };
    const JpegRect regions[] = {{30, 300, 120, 90}, {0, 400, kWidth, 80}, {10, 450, 100, 30}, {20, 384, 100, 20},
                                {5, 47, 150, 200},  {60, 0, 40, 40}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = jpegtest::Encode(kWidth, kHeight, c.options);
        const std::string path = dir.file("photo.jpg");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, jpeg));
        const JpegImage full = JpegDecode(jpeg);
        ASSERT_TRUE(full.Ok);
        EXPECT_EQ(JpegDecodeFileFromRestart(path, Region({10, 450, 100, 30})).Ok, c.cut);
        for (const JpegRect& r : regions) {
            SCOPED_TRACE(r.Top);
            // No cut before the ninth MCU row (a marker numbered 7, a row kept above).
            if (!c.cut || r.Top < 9 * 16) {
                EXPECT_FALSE(JpegDecodeFileFromRestart(path, Region(r)).Ok);
            }
            const JpegImage part = JpegDecodeFile(path, Region(r));
            ASSERT_TRUE(part.Ok) << part.Error;
            EXPECT_EQ(part.FullWidth, kWidth);
            EXPECT_EQ(part.FullHeight, kHeight);
            EXPECT_EQ(part.Left, r.Left);
            EXPECT_EQ(part.Top, r.Top);
            ASSERT_EQ(part.Width, r.Width);
            ASSERT_EQ(part.Height, r.Height);
            EXPECT_TRUE(std::string(part.Rgb.begin(), part.Rgb.end()) == Expected(full, r));
        }
    }
}

TEST(JpegRestart, CutKeepsOneMcuRowAboveTheRegionAndStartsAtMarkerZero) {
    const std::string jpeg = jpegtest::Encode(kWidth, kHeight, Options(JpegSampling::Yuv420, 0, 1));
    for (int top : {32, 33, 100, 200, 300, 465}) {
        SCOPED_TRACE(top);
        const JpegRestartPlan plan = JpegPlanRestartCut(jpeg, top);
        if (top < 9 * 16) {
            // Markers every MCU row, a cut only at every eighth, and one
            // whole row kept above the region: none before row 9.
            EXPECT_FALSE(plan.Ok);
            continue;
        }
        ASSERT_TRUE(plan.Ok);
        EXPECT_EQ(plan.RowsSkipped % (16 * 8), 0);
        EXPECT_LE(plan.RowsSkipped, top - 16);
        EXPECT_GT(plan.RowsSkipped, top - 16 - 16 * 8);
        EXPECT_EQ(plan.Markers % 8, 0);
        EXPECT_EQ(plan.Head, jpeg.substr(0, plan.DataAt).replace(plan.Head.find("\xFF\xC0") + 5, 2, plan.Head, plan.Head.find("\xFF\xC0") + 5, 2));
        const JpegHeader header = JpegReadHeader(plan.Head);
        ASSERT_TRUE(header.Ok);
        EXPECT_EQ(header.Height, kHeight - plan.RowsSkipped);
    }
}

TEST(JpegRestart, FilesTheCutDoesNotFitAreDecodedWhole) {
    const std::string restart = jpegtest::Encode(kWidth, kHeight, Options(JpegSampling::Yuv420, 0, 1));
    const std::size_t sos = restart.find("\xFF\xDA");
    ASSERT_NE(sos, std::string::npos);
    // The fourth marker renumbered: the sequence is broken, so no cut is
    // trusted past it.
    std::string misnumbered = restart;
    int markers = 0;
    for (std::size_t i = sos + 2; i + 1 < misnumbered.size() && markers < 4; ++i) {
        const auto next = static_cast<unsigned char>(misnumbered[i + 1]);
        if (static_cast<unsigned char>(misnumbered[i]) == 0xFF && next >= 0xD0 && next <= 0xD7 && ++markers == 4)
            misnumbered[i + 1] = static_cast<char>(0xD5);
    }
    ASSERT_EQ(markers, 4);

    JpegEncodeOptions progressive = Options(JpegSampling::Yuv420, 0, 1);
    progressive.Progressive = true;
    struct Case {
        const char* name;
        std::string bytes;
        bool wholeOk;  // what the whole decode of the region gives
    } cases[] = {
        {"progressive", jpegtest::Encode(kWidth, kHeight, progressive), true},
        {"misnumbered marker", misnumbered, true},
        {"cut short before the marker", restart.substr(0, sos + 200), false},
        {"cut short after the marker", restart.substr(0, restart.size() * 3 / 4), false},
        {"no coded data", restart.substr(0, sos + 14), false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("photo.jpg");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.bytes));
        const JpegRect r{0, 400, 50, 50};
        EXPECT_FALSE(JpegDecodeFileFromRestart(path, Region(r)).Ok);
        // The usual decode reports as it always did.
        EXPECT_EQ(JpegDecodeFile(path, Region(r)).Ok, c.wholeOk);
    }
}

}  // namespace
