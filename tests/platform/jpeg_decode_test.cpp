// JPEG decoding: bad input gives errors (never a crash or an exit), the pixel
// cap holds before allocation, every colour space comes out as RGB, and the
// reduced decodes (region, DCT scale) give the pixels a full decode gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/core/jpeg_decode.h"
#include "platform/jpeg_test_images.h"
#include "support/test_paths.h"

namespace {

using jpegtest::Encode;

struct BadInput {
    const char* Name;
    std::string Bytes;
    bool HeaderReadable;  // the header alone may still be fine
};

std::vector<BadInput> BadInputs() {
    const std::string good = Encode(64, 48);
    // 12-bit samples and a frame without components are both refused by libjpeg.
    std::string badPrecision = good;
    std::string noComponents = good;
    for (std::size_t i = 0; i + 9 < good.size(); ++i)
        if (static_cast<unsigned char>(good[i]) == 0xFF &&
            static_cast<unsigned char>(good[i + 1]) == 0xC0) {
            badPrecision[i + 4] = 12;
            noComponents[i + 9] = 0;
            break;
        }
    std::string zeroWidth = jpegtest::WithHeaderSize(good, 0, 48);
    std::string noHuffman = good;
    // Remove the DHT segments' class/id bytes: tables become undefined.
    for (std::size_t i = 0; i + 4 < noHuffman.size(); ++i)
        if (static_cast<unsigned char>(noHuffman[i]) == 0xFF &&
            static_cast<unsigned char>(noHuffman[i + 1]) == 0xC4)
            noHuffman[i + 4] = static_cast<char>(0x3F);
    return {
        {"empty", "", false},
        {"text", "This is not a picture at all.", false},
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        {"soi_eoi_only", std::string("\xFF\xD8\xFF\xD9", 4), false},
        {"soi_then_end", std::string("\xFF\xD8", 2), false},
        {"bad_precision", badPrecision, false},
        {"no_components", noComponents, false},
        {"zero_width", zeroWidth, false},
        {"bad_huffman_table", noHuffman, false},
        {"truncated_half", good.substr(0, good.size() / 2), true},
        {"truncated_in_header", good.substr(0, 100), false},
    };
}

TEST(JpegDecode, BadInputGivesErrorNotCrash) {
    for (const BadInput& c : BadInputs()) {
        SCOPED_TRACE(c.Name);
        const JpegImage img = JpegDecode(c.Bytes);
        EXPECT_FALSE(img.Ok);
        EXPECT_FALSE(img.Error.empty());
        EXPECT_TRUE(img.Rgb.empty());
        const JpegHeader h = JpegReadHeader(c.Bytes);
        EXPECT_EQ(h.Ok, c.HeaderReadable);
        if (!h.Ok) {
            EXPECT_FALSE(h.Error.empty());
        }
        // The reduced decodes take the same road through the error handler.
        EXPECT_FALSE(JpegDecodeScaled(c.Bytes, 8, 8).Ok);
        EXPECT_FALSE(JpegDecodeRegion(c.Bytes, {8, 8, 16, 16}).Ok);
    }
}

TEST(JpegDecode, TruncationIsAnError) {
    JpegEncodeOptions progressive;
    progressive.Progressive = true;
    for (const std::string& good : {Encode(40, 24), Encode(40, 24, progressive)}) {
        ASSERT_TRUE(JpegDecode(good).Ok);
        // Up to the end-of-image marker, every byte matters.
        for (std::size_t cut = 0; cut + 2 < good.size(); cut += 7) {
            SCOPED_TRACE(cut);
            EXPECT_FALSE(JpegDecode(good.substr(0, cut)).Ok);
        }
    }
}

// A valid progressive grey picture split into one scan per coefficient and
// bit: 1 + 63 * 10 scans, each a full pass over the image when decoded.
std::string ManyScans() {
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 9});
        for (int al = 8; al >= 0; --al) scans.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.scan_info = scans.data();
    c.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) row[x] = static_cast<JSAMPLE>(x * 13 + y * 7);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

TEST(JpegDecode, EndlessScansAreRefused) {
    const std::string bytes = ManyScans();
    static_assert(kJpegMaxScans < 1 + 63 * 10);
    const JpegHeader h = JpegReadHeader(bytes);
    ASSERT_TRUE(h.Ok) << h.Error;
    const JpegImage img = JpegDecode(bytes);
    EXPECT_FALSE(img.Ok);
    EXPECT_NE(img.Error.find("scans"), std::string::npos) << img.Error;
}

TEST(JpegDecode, PixelCapIsCheckedFromTheHeader) {
    // 20000 x 20000 = 400 megapixels claimed by a file of a few hundred bytes.
    const std::string huge = jpegtest::WithHeaderSize(Encode(16, 16), 20000, 20000);
    const JpegHeader h = JpegReadHeader(huge);
    ASSERT_TRUE(h.Ok);
    EXPECT_EQ(h.Width, 20000);
    EXPECT_EQ(h.Height, 20000);
    const JpegImage img = JpegDecode(huge);
    EXPECT_FALSE(img.Ok);
    EXPECT_NE(img.Error.find("too large"), std::string::npos) << img.Error;
    EXPECT_EQ(img.FullWidth, 20000);
    // Scaling down does not lift the cap: the whole image is what is refused.
    EXPECT_FALSE(JpegDecodeScaled(huge, 78, 78).Ok);
    EXPECT_FALSE(JpegDecodeRegion(huge, {0, 0, 400, 330}).Ok);

    // Exactly at the cap passes, one pixel over does not.
    const std::string small = Encode(100, 100);
    JpegDecodeOptions opt;
    opt.MaxPixels = 10000;
    EXPECT_TRUE(JpegDecode(small, opt).Ok);
    opt.MaxPixels = 9999;
    EXPECT_FALSE(JpegDecode(small, opt).Ok);
    // 10001 x 10000 is just over 100 megapixels.
    EXPECT_FALSE(JpegDecode(jpegtest::WithHeaderSize(small, 10001, 10000)).Ok);
}

TEST(JpegDecode, EveryColourSpaceGivesRgb) {
    struct Case {
        const char* Name;
        std::string Bytes;
        int R, G, B;
    };
    JpegEncodeOptions grey;
    grey.Grey = true;
    JpegEncodeOptions s444;
    s444.Sampling = JpegSampling::Yuv444;
    // Adobe CMYK is stored inverted: 255 means no ink. Pure red: no cyan,
    // full magenta and yellow, no black.
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(24) * 16 * 4);
    for (std::size_t i = 0; i < cmyk.size(); i += 4) {
        cmyk[i] = 255;
        cmyk[i + 1] = 0;
        cmyk[i + 2] = 0;
        cmyk[i + 3] = 255;
    }
    const std::vector<Case> cases = {
        {"ycbcr", jpegtest::Solid(24, 16, 0, 102, 204, s444), 0, 102, 204},
        {"grey", jpegtest::Solid(24, 16, 200, 200, 200, grey), 200, 200, 200},
        {"cmyk", JpegEncodeCmyk(cmyk.data(), 24, 16, 95).Bytes, 255, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const JpegImage img = JpegDecode(c.Bytes);
        ASSERT_TRUE(img.Ok) << img.Error;
        ASSERT_EQ(img.Rgb.size(), 24u * 16 * 3);
        for (std::size_t i = 0; i < img.Rgb.size(); i += 3) {
            ASSERT_NEAR(img.Rgb[i], c.R, 3) << i;
            ASSERT_NEAR(img.Rgb[i + 1], c.G, 3) << i;
            ASSERT_NEAR(img.Rgb[i + 2], c.B, 3) << i;
        }
    }
}

// The region of a full decode, row by row.
std::vector<std::uint8_t> Cut(const JpegImage& full, const JpegRect& r) {
    std::vector<std::uint8_t> out;
    for (int y = r.Top; y < r.Top + r.Height; ++y) {
        const auto* row = &full.Rgb[(static_cast<std::size_t>(y) * full.Width + r.Left) * 3];
        out.insert(out.end(), row, row + static_cast<std::size_t>(r.Width) * 3);
    }
    return out;
}

TEST(JpegDecode, RegionMatchesFullDecodeExactly) {
    struct Source {
        const char* Name;
        std::string Bytes;
    };
    JpegEncodeOptions s444, s422, s420, prog, grey, restartRows, restartMcus;
    s444.Sampling = JpegSampling::Yuv444;
    s422.Sampling = JpegSampling::Yuv422;
    prog.Progressive = true;
    grey.Grey = true;
    // Restart markers as cameras write them: every MCU row, or every few MCUs.
    restartRows.RestartRows = 1;
    restartMcus.RestartInterval = 7;
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(301) * 203 * 4);
    for (std::size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const std::vector<Source> sources = {
        {"444", Encode(1203, 901, s444)},
        {"422", Encode(1203, 901, s422)},
        {"420", Encode(1203, 901, s420)},
        {"progressive", Encode(1203, 901, prog)},
        {"grey", Encode(1203, 901, grey)},
        {"restart every row", Encode(1203, 901, restartRows)},
        {"restart every 7 MCUs", Encode(1203, 901, restartMcus)},
        {"cmyk", JpegEncodeCmyk(cmyk.data(), 301, 203, 90).Bytes},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.Name);
        // A DRI segment exactly where restart markers were asked for.
        EXPECT_EQ(s.Bytes.find("\xFF\xDD") != std::string::npos, std::string_view(s.Name).starts_with("restart"));
        const JpegImage full = JpegDecode(s.Bytes);
        ASSERT_TRUE(full.Ok) << full.Error;
        const int w = full.Width, h = full.Height;
        const std::vector<JpegRect> regions = {
            JpegCentredRegion(w, h, 400, 330),  // what the preview shows
            {1, 1, 17, 9},                      // off every block boundary
            {15, 17, 1, 1},                     // one pixel
            {w - 37, h - 29, 37, 29},           // bottom right corner
            {0, 0, w, 1},                       // first row
            {0, h - 1, w, 1},                   // last row
            {w - 1, 0, 1, h},                   // last column
        };
        for (const JpegRect& r : regions) {
            SCOPED_TRACE(testing::Message() << r.Left << "," << r.Top << " " << r.Width << "x"
                                            << r.Height);
            const JpegImage part = JpegDecodeRegion(s.Bytes, r);
            ASSERT_TRUE(part.Ok) << part.Error;
            EXPECT_EQ(part.Width, r.Width);
            EXPECT_EQ(part.Height, r.Height);
            EXPECT_EQ(part.Left, r.Left);
            EXPECT_EQ(part.Top, r.Top);
            EXPECT_EQ(part.FullWidth, w);
            EXPECT_EQ(part.FullHeight, h);
            EXPECT_TRUE(part.Rgb == Cut(full, r));
        }
    }
}

TEST(JpegDecode, RegionIsClippedToTheImage) {
    const std::string bytes = Encode(100, 80);
    const JpegImage full = JpegDecode(bytes);
    const JpegImage part = JpegDecodeRegion(bytes, {90, 70, 50, 50});
    ASSERT_TRUE(part.Ok) << part.Error;
    EXPECT_EQ(part.Width, 10);
    EXPECT_EQ(part.Height, 10);
    EXPECT_TRUE(part.Rgb == Cut(full, {90, 70, 10, 10}));
    EXPECT_FALSE(JpegDecodeRegion(bytes, {100, 0, 5, 5}).Ok);
    EXPECT_FALSE(JpegDecodeRegion(bytes, {-20, -20, 10, 10}).Ok);
}

TEST(JpegDecode, CentredRegionOfThePreviewBox) {
    struct Case {
        int W, H;
        JpegRect Want;
    };
    const std::vector<Case> cases = {
        {6000, 4000, {2800, 1835, 400, 330}},
        {6001, 4001, {2800, 1835, 400, 330}},  // odd excess rounds towards the left/top
        {300, 200, {0, 0, 300, 200}},          // smaller than the box: all of it
        {401, 100, {0, 0, 400, 100}},
    };
    for (const Case& c : cases) {
        const JpegRect r = JpegCentredRegion(c.W, c.H, 400, 330);
        EXPECT_EQ(r.Left, c.Want.Left) << c.W;
        EXPECT_EQ(r.Top, c.Want.Top) << c.H;
        EXPECT_EQ(r.Width, c.Want.Width);
        EXPECT_EQ(r.Height, c.Want.Height);
    }
}

TEST(JpegDecode, ScaleIsTheSmallestThatStillCoversTheTarget) {
    struct Case {
        int W, H, MinW, MinH, N;
    };
    const std::vector<Case> cases = {
        {6000, 4000, 78, 78, 1},     // 750 x 500
        {640, 640, 80, 80, 1},       // exactly 80
        {640, 640, 81, 81, 2},       // 80 would be one short
        {1000, 200, 128, 128, 6},    // the short side decides: 150 >= 128
        {100, 100, 128, 128, 8},     // smaller than the target: full size
        {63, 63, 8, 8, 1},           // 63/8 rounds up to 8
    };
    for (const Case& c : cases)
        EXPECT_EQ(JpegScaleFor(c.W, c.H, c.MinW, c.MinH), c.N)
            << c.W << "x" << c.H << " -> " << c.MinW << "x" << c.MinH;
}

TEST(JpegDecode, ScaledDecodeHasTheScaledSizeAndThePicture) {
    const std::string bytes = Encode(1203, 901);
    const JpegImage full = JpegDecode(bytes);
    ASSERT_TRUE(full.Ok);
    const JpegImage small = JpegDecodeScaled(bytes, 128, 128);
    ASSERT_TRUE(small.Ok) << small.Error;
    EXPECT_EQ(small.ScaleNum, 2);
    EXPECT_EQ(small.Width, 301);  // ceil(1203 * 2 / 8)
    EXPECT_EQ(small.Height, 226);
    EXPECT_EQ(small.FullWidth, 1203);
    EXPECT_EQ(small.FullHeight, 901);
    // Each output pixel is close to the mean of its 4 x 4 block in the full decode.
    long long diff = 0;
    int count = 0;
    for (int y = 0; y + 1 < small.Height; y += 13) {
        for (int x = 0; x + 1 < small.Width; x += 11) {
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += full.Rgb[((static_cast<std::size_t>(y) * 4 + dy) * full.Width +
                                         x * 4 + dx) * 3 + ch];
                diff += std::abs(sum / 16 -
                                 small.Rgb[(static_cast<std::size_t>(y) * small.Width + x) * 3 + ch]);
                ++count;
            }
        }
    }
    EXPECT_LT(static_cast<double>(diff) / count, 12.0);
}

TEST(JpegDecode, FileAndMemoryGiveTheSamePixels) {
    testsupport::TempDir dir;
    const std::string bytes = Encode(333, 222);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("photo.jpg"), bytes));
    const JpegImage mem = JpegDecode(bytes);
    const JpegImage file = JpegDecodeFile(dir.file("photo.jpg"));
    ASSERT_TRUE(file.Ok) << file.Error;
    EXPECT_TRUE(mem.Rgb == file.Rgb);
    const JpegHeader h = JpegReadHeaderFile(dir.file("photo.jpg"));
    EXPECT_TRUE(h.Ok);
    EXPECT_EQ(h.Width, 333);
    EXPECT_EQ(h.Height, 222);
    EXPECT_EQ(h.Components, 3);

    JpegDecodeOptions region;
    region.Crop = true;
    region.Region = {100, 50, 120, 90};
    EXPECT_TRUE(JpegDecodeFile(dir.file("photo.jpg"), region).Rgb == JpegDecode(bytes, region).Rgb);

    EXPECT_FALSE(JpegDecodeFile(dir.file("missing.jpg")).Ok);
    EXPECT_FALSE(JpegReadHeaderFile(dir.file("missing.jpg")).Ok);
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("cut.jpg"), bytes.substr(0, 300)));
    EXPECT_FALSE(JpegDecodeFile(dir.file("cut.jpg")).Ok);
}

TEST(JpegDecode, CropAndScaleTogetherAreRefused) {
    JpegDecodeOptions opt;
    opt.Crop = true;
    opt.Region = {0, 0, 10, 10};
    opt.MinWidth = 5;
    opt.MinHeight = 5;
    EXPECT_FALSE(JpegDecode(Encode(32, 32), opt).Ok);
}

}  // namespace
