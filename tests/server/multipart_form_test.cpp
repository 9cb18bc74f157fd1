// The server's reading of multipart/form-data bodies: fields as the client
// and browsers lay them out, and bodies that are not a whole form.
#include <gtest/gtest.h>

#include <string>

#include "server/multipart_form.h"
#include "server/url_parts.h"

namespace vs = velmora::server;

namespace {

// Builds one part with its leading delimiter line; the CRLF after the content belongs to the next
// delimiter, so the parser must drop it.
std::string Part(const std::string& boundary, const std::string& disposition, const std::string& content) {
    return "--" + boundary + "\r\nContent-Disposition: " + disposition + "\r\n\r\n" + content + "\r\n";
}

TEST(MultipartForm, ReadsEachPartByName) {
    const std::string b = "-----------------------------0123456789ab";
    // Text before the first delimiter is skipped. The photo part holds bytes that look like a
    // delimiter with another boundary, and its filename holds name=, so only the real name
    // parameter may be taken.
    const std::string body = "preamble\r\n" + Part(b, "form-data; name=\"send\"", "1") +
                             Part(b, "form-data; filename=\"/x/name=\\\"y.jpg\"; name=\"foto\"", "\xFF\xD8\r\n--not-it\r\n") +
                             Part(b, "form-data; name=fs", "") + "--" + b + "--\r\n";
    // Both spellings must parse alike: media type and parameter names in any case, another
    // parameter first, boundary quoted or bare.
    for (const std::string type : {"multipart/form-data; boundary=" + b, "Multipart/Form-Data; charset=x; BOUNDARY=\"" + b + "\""}) {
        SCOPED_TRACE(type);
        const vs::MultipartParse p = vs::ParseMultipartForm(type, body);
        ASSERT_TRUE(p.ok);
        ASSERT_EQ(p.fields.size(), 3u);
        EXPECT_EQ(p.fields[0].name, "send");
        EXPECT_EQ(p.fields[0].content, "1");
        EXPECT_EQ(p.fields[1].name, "foto");
        EXPECT_EQ(p.fields[1].content, "\xFF\xD8\r\n--not-it\r\n");
        EXPECT_EQ(p.fields[2].name, "fs");
        EXPECT_EQ(p.fields[2].content, "");
    }
}

TEST(MultipartForm, RefusesWhatIsNotAWholeForm) {
    const std::string b = "abc";
    const std::string whole = Part(b, "form-data; name=\"a\"", "1") + "--abc--";
    std::string many;
    // Runs through kMaxFormParts inclusive, so the body holds one part more than the limit.
    for (std::size_t i = 0; i <= vs::kMaxFormParts; ++i) many += Part(b, "form-data; name=\"p\"", "");
    struct Case {
        const char* what;
        std::string type, body;
    };
    // The cut at 30 bytes lands inside the first header: 7 bytes of delimiter line plus 21 of
    // "Content-Disposition: ".
    const Case cases[] = {
        {"no closing delimiter", "multipart/form-data; boundary=abc", Part(b, "form-data; name=\"a\"", "1")},
        {"cut inside a part", "multipart/form-data; boundary=abc", whole.substr(0, 30)},
        {"another boundary", "multipart/form-data; boundary=abd", whole},
        {"no boundary", "multipart/form-data", whole},
        {"not multipart", "application/x-www-form-urlencoded", "a=1"},
        {"a part without a name", "multipart/form-data; boundary=abc", Part(b, "form-data", "1") + "--abc--"},
        {"too many parts", "multipart/form-data; boundary=abc", many + "--abc--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(vs::ParseMultipartForm(c.type, c.body).ok);
    }
}

TEST(UrlParts, DecodesPathsAndQueryValues) {
    // Without the flag '+' stays; %zz and the cut %4 are not escapes and pass through unchanged.
    EXPECT_EQ(vs::DecodeUrlPart("/a%20b+c%2F%zz%4", false), "/a b+c/%zz%4");
    // With it '+' becomes a space, while %2B still gives '+'.
    EXPECT_EQ(vs::DecodeUrlPart("a+b%2Bc", true), "a b+c");
    const std::string query = "account=mir%61va&image=http://h/x?y=1&account=second&empty=&flag";
    // The first account wins and is decoded; a value runs to the next '&', keeping '?' and '='.
    EXPECT_EQ(vs::QueryValue(query, "account"), "mirava");
    EXPECT_EQ(vs::QueryValue(query, "image"), "http://h/x?y=1");
    EXPECT_EQ(vs::QueryValue(query, "empty"), "");
    // A key without '=' reads as empty, like a missing one.
    EXPECT_EQ(vs::QueryValue(query, "flag"), "");
    EXPECT_EQ(vs::QueryValue(query, "missing"), "");
}

}  // namespace
