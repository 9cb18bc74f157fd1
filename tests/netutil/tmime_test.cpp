// Multipart body layout, byte for byte, and the boundary tail.
#include "netutil/tmime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "netutil/helpers.h"
#include "support/test_paths.h"

namespace {

const std::string kDelimiter = std::string(29, '-') + "0123456789ab";

TEST(TMime, FieldLayout) {
    TMime m("0123456789ab");
    m.AddField("send", "1");
    EXPECT_EQ(m.Body, kDelimiter + "\r\nContent-Disposition: form-data; name=\"send\"\r\n\r\n1\r\n");
}

TEST(TMime, EmptyValueAndNoParts) {
    TMime m("0123456789ab");
    m.AddField("x", "");
    EXPECT_EQ(m.Body, kDelimiter + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n\r\n");

    TMime none("0123456789ab");
    none.Finish();
    EXPECT_EQ(none.Body, kDelimiter + "--\r\n");
}

TEST(TMime, FileWithBinaryBytesAndAFullBody) {
    testsupport::TempDir tmp;
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += "\r\n--" + std::string(27, '-') + "0123456789ab\r\n";  // even the delimiter itself
    const std::string path = tmp.file("photo \"1\".jpg");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, bytes));

    TMime m("0123456789ab");
    m.AddField("eyes", "1 2 3 4");
    m.AddFile("photo", path);
    m.Finish();
    const std::string expected =
        kDelimiter + "\r\nContent-Disposition: form-data; name=\"eyes\"\r\n\r\n1 2 3 4\r\n" +
        kDelimiter + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"" + path + "\"\r\n" +
        "Content-Type: image/pjpeg\r\n\r\n" + bytes + "\r\n" + kDelimiter + "--\r\n";
    EXPECT_EQ(m.Body, expected);

    // The length that goes out as Content-Length counts every file byte,
    // NULs included: the same body around an empty file is shorter by exactly
    // the file's size.
    ASSERT_TRUE(testsupport::WriteFileBytes(path, ""));
    TMime empty("0123456789ab");
    empty.AddField("eyes", "1 2 3 4");
    empty.AddFile("photo", path);
    empty.Finish();
    EXPECT_EQ(m.Body.size(), empty.Body.size() + 256 + 45);
}

TEST(TMime, PhotoIsReadIntoTheBodyWhichNeverGrowsAgainAfterIt) {
    // A body that had to grow after the photo was in it would hold the photo
    // twice while it is copied: the peak memory of an upload.
    testsupport::TempDir tmp;
    const std::string photo(3 * 1024 * 1024 + 17, '\xD8');
    const std::string path = tmp.file("p.jpg");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, photo));

    TMime m("0123456789ab");
    for (const char* name : {"send", "fs", "z", "xl", "yl", "xr", "yr"}) m.AddField(name, "1234");
    const std::size_t before = m.Body.size();
    m.AddFile("foto", path);
    const std::size_t capacity = m.Body.capacity();
    EXPECT_LT(capacity, before + photo.size() + 64 * 1024) << "grown once, to about the photo's size";
    m.AddField("gender", "1");
    m.AddField("x", "23");
    m.AddField("y", "14");
    m.Finish();
    EXPECT_EQ(m.Body.capacity(), capacity);
    EXPECT_NE(m.Body.find("\r\n\r\n" + photo + "\r\n"), std::string::npos);
}

TEST(TMime, UnreadableFileGivesAnEmptyPart) {
    TMime m("0123456789ab");
    m.AddFile("photo", "/no/such/file.jpg");
    EXPECT_EQ(m.Body, kDelimiter +
                          "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"/no/such/file.jpg\"\r\n"
                          "Content-Type: image/pjpeg\r\n\r\n\r\n");
}

TEST(TMime, ContentTypeNamesTheBoundary) {
    TMime m("0123456789ab");
    EXPECT_EQ(m.ContentType(), "multipart/form-data; boundary=" + std::string(27, '-') + "0123456789ab");
}

TEST(BoundaryTail, SameSeedSameTailOtherSeedsDiffer) {
    EXPECT_EQ(DrawBoundaryTail(12345), DrawBoundaryTail(12345));
    std::set<std::string> tails;
    std::map<char, int> digits;
    const int seeds = 4000;
    for (std::uint32_t seed = 0; seed < seeds; ++seed) {
        std::string t = DrawBoundaryTail(seed * 997);
        ASSERT_EQ(t.size(), 12u);
        ASSERT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
        tails.insert(t);
        for (char c : t) ++digits[c];
    }
    EXPECT_EQ(tails.size(), static_cast<std::size_t>(seeds));
    // Every digit about equally often: 3000 expected each, a 10% band is
    // many standard deviations wide.
    ASSERT_EQ(digits.size(), 16u);
    for (const auto& [c, n] : digits) {
        EXPECT_GT(n, 2700) << c;
        EXPECT_LT(n, 3300) << c;
    }
}

TEST(BoundaryTail, DrawnFromTheTimeOfDay) {
    EXPECT_LT(MillisecondsSinceMidnightUtc(), 24u * 60 * 60 * 1000);
    TMime m;
    EXPECT_EQ(m.BoundaryTail.size(), 12u);
    EXPECT_EQ(m.BoundaryTail.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(m.Body.empty());
}

}  // namespace
