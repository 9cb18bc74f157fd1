#include "netutil/tmime.h"

#include <chrono>
#include <random>

#include "netutil/helpers.h"

namespace {

const std::string kHyphens27(27, '-');
const char kCrLf[] = "\r\n";
// More than the file part's end, a few more fields and the closing
// delimiter need.
constexpr std::size_t kRoomAfterFile = 4096;

}  // namespace

std::uint32_t MillisecondsSinceMidnightUtc() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms % (24LL * 60 * 60 * 1000));
}

std::string DrawBoundaryTail(std::uint32_t seed) {
    // A generator of the builder's own: the process-wide rand() is shared
    // with other code that reseeds it.
    std::mt19937 gen(seed);
    static const char kDigits[] = "0123456789abcdef";
    std::string tail;
    for (int i = 0; i < 12; ++i) tail += kDigits[gen() >> 28];  // top 4 bits: 0..15, equally likely
    return tail;
}

TMime::TMime() : BoundaryTail(DrawBoundaryTail(MillisecondsSinceMidnightUtc())) {}

TMime::TMime(std::string boundaryTail) : BoundaryTail(std::move(boundaryTail)) {}

void TMime::AddField(const std::string& name, const std::string& value) {
    Body += "--" + kHyphens27 + BoundaryTail + kCrLf;
    Body += "Content-Disposition: form-data; name=\"" + name + "\"" + kCrLf;
    Body += kCrLf;
    Body += value;
    Body += kCrLf;
}

void TMime::AddFile(const std::string& name, const std::string& fileName) {
    Body += "--" + kHyphens27 + BoundaryTail + kCrLf;
    Body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName +
            "\"" + kCrLf;
    Body += "Content-Type: image/pjpeg";
    Body += kCrLf;
    Body += kCrLf;
    // Read straight into the body, which grows once with room for the fields
    // and the closing delimiter that follow: a photo is never held twice.
    AppendFileToString(Body, fileName, kRoomAfterFile);
    Body += kCrLf;
}

void TMime::Finish() { Body += "--" + kHyphens27 + BoundaryTail + "--" + kCrLf; }

std::string TMime::ContentType() const {
    return "multipart/form-data; boundary=" + kHyphens27 + BoundaryTail;
}
