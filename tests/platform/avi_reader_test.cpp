// The AVI reader: a written movie reads back frame for frame with its rate;
// layouts other writers produce (no index, padding, 'rec ' lists, other
// streams) read too; truncated and corrupt files give errors, never a crash
// or an allocation the file's bytes cannot back.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/avi_reader.h"
#include "platform/core/avi_writer.h"
#include "platform/core/jpeg_decode.h"
#include "platform/jpeg_test_images.h"
#include "support/test_paths.h"

namespace {

// Frame i has red 10 * i and blue 255 - 10 * i, so every frame differs in colour.
std::vector<std::string> Frames(int count, int width, int height) {
    std::vector<std::string> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(jpegtest::Solid(width, height, static_cast<std::uint8_t>(i * 10), 100,
                                         static_cast<std::uint8_t>(255 - i * 10)));
    return frames;
}

// EXPECT_TRUE records a failed write but still returns the bytes, so the calling test goes on and
// fails where it uses them.
std::string Movie(int count = 24, std::uint32_t fps = 12) {
    const AviWriteResult r = AviWriteMjpeg(Frames(count, 112, 44), 112, 44, fps);
    EXPECT_TRUE(r.Ok) << r.Error;
    return r.Bytes;
}

// RIFF sizes are little-endian: 0x12345678 is written as bytes 78 56 34 12. The caller must
// provide s with at least at + 4 bytes.
void PutU32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string U32(std::uint32_t v) {
    std::string s(4, '\0');
    PutU32(s, 0, v);
    return s;
}

// The size field holds the unpadded data length, and odd data gets one pad byte so the next chunk
// starts at an even offset. Seven data bytes give 8 + 7 + 1 = 16 bytes.
std::string Chunk(const std::string& id, const std::string& data) {
    std::string s = id + U32(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() & 1) s.push_back('\0');
    return s;
}

// A LIST's size covers its 4-character type plus the body, because the type travels inside the
// chunk's data.
std::string List(const std::string& type, const std::string& body) {
    return Chunk("LIST", type + body);
}

// Riff wraps body in a RIFF chunk whose form type is "AVI ".
std::string Riff(const std::string& body) { return Chunk("RIFF", "AVI " + body); }

// Header lists built by hand, so tests can vary each field.
std::string MainHeader(std::uint32_t usPerFrame, std::uint32_t w, std::uint32_t h) {
    // avih is 56 bytes, with microseconds per frame at offset 0, width at 32 and height at 36;
    // every other field stays zero.
    std::string d(56, '\0');
    PutU32(d, 0, usPerFrame);
    PutU32(d, 32, w);
    PutU32(d, 36, h);
    return Chunk("avih", d);
}

// strh holds the stream type at offset 0, scale at 20 and rate at 24, so fps is rate / scale. strf
// is a 40-byte bitmap header with its own size at 0, width at 4, height at 8 and compression at
// 16. A negative height is stored in two's complement.
std::string StreamList(const char* type, std::uint32_t scale, std::uint32_t rate,
                       const char* compression, std::int32_t w, std::int32_t h) {
    std::string strh(56, '\0');
    std::memcpy(&strh[0], type, 4);
    PutU32(strh, 20, scale);
    PutU32(strh, 24, rate);
    std::string strf(40, '\0');
    PutU32(strf, 0, 40);
    PutU32(strf, 4, static_cast<std::uint32_t>(w));
    PutU32(strf, 8, static_cast<std::uint32_t>(h));
    std::memcpy(&strf[16], compression, 4);
    return List("strl", Chunk("strh", strh) + Chunk("strf", strf));
}

// 1e6 / 12 truncates to 83333 microseconds per frame. Indices outside 0..23 return empty bytes
// rather than failing.
TEST(AviReader, WrittenMovieReadsBackFrameForFrame) {
    const std::vector<std::string> frames = Frames(24, 112, 44);
    const AviWriteResult w = AviWriteMjpeg(frames, 112, 44, 12);
    ASSERT_TRUE(w.Ok);
    const AviMovie m = AviRead(w.Bytes);
    ASSERT_TRUE(m.Ok) << m.Error;
    EXPECT_EQ(m.FrameCount(), 24);
    EXPECT_EQ(m.Width, 112);
    EXPECT_EQ(m.Height, 44);
    EXPECT_DOUBLE_EQ(m.FramesPerSecond(), 12.0);
    EXPECT_EQ(m.MicroSecPerFrame, 83333u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(AviFrameBytes(w.Bytes, m, i), frames[i]) << i;
    EXPECT_TRUE(AviFrameBytes(w.Bytes, m, 24).empty());
    EXPECT_TRUE(AviFrameBytes(w.Bytes, m, -1).empty());
    const JpegImage first = JpegDecode(AviFrameBytes(w.Bytes, m, 0));
    ASSERT_TRUE(first.Ok);
    EXPECT_EQ(first.Width, 112);
}

// FramesAfter gives floor(us * 12 / 1e6): 83333 gives 999996 / 1e6, so 0; 83334 gives 1000008 /
// 1e6, so 1; 2000000 gives 24; negative times give 0.
TEST(AviReader, FramesAfterCountsWholeFramesAtTheStreamRate) {
    const AviMovie m = AviRead(Movie());
    ASSERT_TRUE(m.Ok);
    EXPECT_EQ(m.FramesAfter(0), 0);
    EXPECT_EQ(m.FramesAfter(83333), 0);  // 1/12 s is 83333.3 us
    EXPECT_EQ(m.FramesAfter(83334), 1);
    EXPECT_EQ(m.FramesAfter(2000000), 24);
    EXPECT_EQ(m.FramesAfter(-5), 0);
}

// The missing file must also leave read empty, even though it still held the previous file's
// bytes.
TEST(AviReader, FileIsReadWhole) {
    testsupport::TempDir dir;
    const std::string bytes = Movie();
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.file("upload.avi"), bytes));
    std::string read;
    const AviMovie m = AviReadFile(dir.file("upload.avi"), read);
    ASSERT_TRUE(m.Ok) << m.Error;
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(m.FrameCount(), 24);
    EXPECT_FALSE(AviReadFile(dir.file("none.avi"), read).Ok);
    EXPECT_TRUE(read.empty());
}

TEST(AviReader, OtherWritersLayoutsRead) {
    const std::string f0 = jpegtest::Solid(16, 8, 255, 0, 0);
    // The extra byte makes f1 odd in length, so Chunk adds a pad byte that the reader must step
    // over.
    const std::string f1 = jpegtest::Solid(16, 8, 0, 255, 0) + "x";  // odd size: padded
    const std::string audio = StreamList("auds", 1, 22050, "\x01\0\0\0", 0, 0);
    struct Case {
        const char* Name;
        std::string Bytes;
        int Frames;
        double Fps;
    };
    // The stream rate 30000/1001 is expected, not the main header's 33333 us, so strh rate/scale
    // takes priority.
    const std::string hdrl30 = List("hdrl", MainHeader(33333, 16, 8) +
                                                StreamList("vids", 1001, 30000, "MJPG", 16, 8));
    // Case two counts the empty chunk as a frame and accepts a 00db chunk inside a rec list. Case
    // three counts only 01dc because video is stream 1; its zero rate falls back to 100000 us,
    // which is 10 fps; it accepts lowercase mjpg and reads height -8 as 8. Case four takes the
    // size from strf and 50000 us, which is 20 fps.
    const std::vector<Case> cases = {
        {"no index, junk, odd frame",
         Riff(hdrl30 + Chunk("JUNK", std::string(7, '\0')) +
              List("movi", Chunk("00dc", f0) + Chunk("00dc", f1))),
         2, 30000.0 / 1001},
        {"rec lists and an empty repeat frame",
         Riff(hdrl30 + List("movi", List("rec ", Chunk("00dc", f0)) + Chunk("00dc", "") +
                                        List("rec ", Chunk("00db", f1)))),
         3, 30000.0 / 1001},
        {"video is the second stream",
         Riff(List("hdrl", MainHeader(100000, 16, 8) + audio +
                               StreamList("vids", 0, 0, "mjpg", 16, -8)) +
              List("movi", Chunk("00wb", "abcd") + Chunk("01dc", f0) + Chunk("00dc", f1))),
         1, 10.0},
        {"size only in the format, rate only in the main header",
         Riff(List("hdrl", MainHeader(50000, 0, 0) + StreamList("vids", 0, 0, "MJPG", 16, 8)) +
              List("movi", Chunk("00dc", f0))),
         1, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const AviMovie m = AviRead(c.Bytes);
        ASSERT_TRUE(m.Ok) << m.Error;
        EXPECT_EQ(m.FrameCount(), c.Frames);
        EXPECT_EQ(m.Width, 16);
        EXPECT_EQ(m.Height, 8);
        EXPECT_DOUBLE_EQ(m.FramesPerSecond(), c.Fps);
        EXPECT_EQ(AviFrameBytes(c.Bytes, m, 0), f0);
    }
}

TEST(AviReader, CorruptFilesGiveErrors) {
    const std::string good = Movie();
    const std::string f0 = jpegtest::Solid(16, 8, 255, 0, 0);
    const std::string movi = List("movi", Chunk("00dc", f0));
    auto withHeader = [&](const std::string& strl, std::uint32_t us = 100000) {
        return Riff(List("hdrl", MainHeader(us, 16, 8) + strl) + movi);
    };
    // Each huge variant patches one size field of a good movie: the first frame's size, the RIFF
    // size at offset 4, the first LIST's size, and the avih width and height (8-byte chunk header
    // plus offsets 32 and 36) to 100000 each.
    std::string hugeFrame = good;
    const std::size_t firstFrame = hugeFrame.find("00dc");
    PutU32(hugeFrame, firstFrame + 4, 0xFFFFFFF0u);
    std::string hugeRiff = good;
    PutU32(hugeRiff, 4, 0xFFFFFFF0u);
    std::string hugeList = good;
    PutU32(hugeList, hugeList.find("LIST") + 4, 0x7FFFFFFFu);
    std::string hugeSize = good;
    PutU32(hugeSize, hugeSize.find("avih") + 8 + 32, 100000);
    PutU32(hugeSize, hugeSize.find("avih") + 8 + 36, 100000);

    struct Case {
        const char* Name;
        std::string Bytes;
    };
    // In "frame size too large for its list" the trailing JUNK makes the file long enough, so only
    // the movi list's own bound can catch the 64-byte claim.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not riff", "RIFX" + good.substr(4)},
        {"wave file", "RIFF" + U32(4) + "WAVE"},
        {"riff size beyond the file", hugeRiff},
        {"list size beyond its parent", hugeList},
        {"frame size beyond the file", hugeFrame},
        {"frame size too large for its list", Riff(List("hdrl", MainHeader(100000, 16, 8) +
                                              StreamList("vids", 1, 10, "MJPG", 16, 8)) +
                                 List("movi", "00dc" + U32(64) + f0.substr(0, 10)) +
                                 Chunk("JUNK", std::string(200, '\0')))},
        {"no header list", Riff(movi)},
        {"no frames", Riff(List("hdrl", MainHeader(100000, 16, 8) +
                                            StreamList("vids", 1, 10, "MJPG", 16, 8)) +
                           List("movi", ""))},
        {"only empty frames", Riff(List("hdrl", MainHeader(100000, 16, 8) +
                                                    StreamList("vids", 1, 10, "MJPG", 16, 8)) +
                                   List("movi", Chunk("00dc", "")))},
        {"frames before the header", Riff(movi + List("hdrl", MainHeader(100000, 16, 8) +
                                                              StreamList("vids", 1, 10, "MJPG",
                                                                         16, 8)))},
        {"not motion jpeg", withHeader(StreamList("vids", 1, 10, "H264", 16, 8))},
        {"audio only", withHeader(StreamList("auds", 1, 10, "MJPG", 16, 8))},
        {"no frame rate", withHeader(StreamList("vids", 0, 0, "MJPG", 16, 8), 0)},
        {"absurd frame rate", withHeader(StreamList("vids", 1, 1000000, "MJPG", 16, 8))},
        {"frame size above the pixel cap", hugeSize},
        {"short main header", Riff(List("hdrl", Chunk("avih", std::string(20, '\0'))) + movi)},
        {"short stream header",
         Riff(List("hdrl", MainHeader(100000, 16, 8) +
                               List("strl", Chunk("strh", std::string("vids") +
                                                              std::string(20, '\0')))) +
              movi)},
        {"list too short for its type", Riff(Chunk("LIST", "hd"))},
    };
    // Every failure must also leave Frames empty, not only set Ok to false and give an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const AviMovie m = AviRead(c.Bytes);
        EXPECT_FALSE(m.Ok);
        EXPECT_FALSE(m.Error.empty());
        EXPECT_TRUE(m.Frames.empty());
    }
}

// Every strict prefix, from empty up to one byte short, must fail. ASSERT stops at the first
// prefix that reads, and reports its length.
TEST(AviReader, EveryTruncationIsAnError) {
    const std::string good = Movie(6);
    ASSERT_TRUE(AviRead(good).Ok);
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const AviMovie m = AviRead(good.substr(0, cut));
        ASSERT_FALSE(m.Ok) << cut;
    }
}

}  // namespace
