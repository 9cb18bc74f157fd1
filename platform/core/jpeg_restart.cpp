#include "platform/core/jpeg_restart.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned char kMarker = 0xFF;
constexpr unsigned kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kDri = 0xDD;
constexpr unsigned kRst0 = 0xD0, kRst7 = 0xD7;
// Restart markers count 0 to 7 and start over.
constexpr long long kRestartCycle = 8;

unsigned Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
unsigned U16(std::string_view b, std::size_t at) { return (Byte(b, at) << 8) | Byte(b, at + 1); }

struct Frame {
    std::size_t sofAt = 0;   // where the SOF marker starts
    std::size_t dataAt = 0;  // first byte of the coded data
    unsigned width = 0, height = 0;
    unsigned components = 0;
    unsigned maxH = 1, maxV = 1;
    unsigned restartInterval = 0;
};

// The segments up to the first scan: a sequential Huffman frame and one
// scan holding every component.
bool ReadFrame(std::string_view b, Frame& f) {
    if (b.size() < 4 || Byte(b, 0) != kMarker || Byte(b, 1) != kSoi) return false;
    bool haveSof = false;
    std::size_t at = 2;
    for (;;) {
        while (at + 1 < b.size() && Byte(b, at) == kMarker && Byte(b, at + 1) == kMarker) ++at;
        if (at + 4 > b.size() || Byte(b, at) != kMarker) return false;
        const unsigned marker = Byte(b, at + 1);
        const std::size_t length = U16(b, at + 2);
        if (length < 2 || length - 2 > b.size() - (at + 4)) return false;
        const std::size_t body = at + 4;
        if (marker == 0xC0 || marker == 0xC1) {
            if (haveSof || length < 8) return false;
            haveSof = true;
            f.sofAt = at;
            f.height = U16(b, body + 1);
            f.width = U16(b, body + 3);
            f.components = Byte(b, body + 5);
            if (f.components == 0 || length != 8 + 3 * f.components) return false;
            for (unsigned c = 0; c < f.components; ++c) {
                const unsigned sampling = Byte(b, body + 6 + 3 * c + 1);
                const unsigned h = sampling >> 4, v = sampling & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) return false;
                if (h > f.maxH) f.maxH = h;
                if (v > f.maxV) f.maxV = v;
            }
        } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
                   marker == kEoi) {
            return false;  // progressive, lossless, arithmetic coding: not cut
        } else if (marker == kDri) {
            if (length != 4) return false;
            f.restartInterval = U16(b, body);
        } else if (marker == kSos) {
            if (!haveSof || length < 3) return false;
            if (Byte(b, body) != f.components) return false;  // one scan of every component
            f.dataAt = at + 2 + length;
            return f.width > 0 && f.height > 0;
        }
        at += 2 + length;
    }
}

}  // namespace

JpegRestartPlan JpegPlanRestartCut(std::string_view start, int firstRow) {
    JpegRestartPlan plan;
    Frame f;
    if (firstRow <= 0 || !ReadFrame(start, f) || f.restartInterval == 0) return plan;
    const long long mcuHeight = 8LL * f.maxV;
    const long long mcusPerRow = (f.width + 8LL * f.maxH - 1) / (8LL * f.maxH);
    const long long mcuRows = (f.height + mcuHeight - 1) / mcuHeight;
    // The last MCU row that may still be skipped: one whole row above firstRow.
    const long long lastRow = firstRow / mcuHeight - 1;
    if (lastRow < 1) return plan;
    // Marker k (counted from 1) opens MCU k * interval and is numbered
    // (k - 1) mod 8: take the latest that opens a row and is numbered 7.
    const long long interval = f.restartInterval;
    long long best = 0;
    for (long long k = (lastRow * mcusPerRow) / interval; k >= kRestartCycle; --k) {
        if (k % kRestartCycle != 0) continue;
        if ((k * interval) % mcusPerRow == 0) {
            best = k;
            break;
        }
    }
    if (best == 0) return plan;
    const long long row = best * interval / mcusPerRow;
    if (row < 1 || row >= mcuRows) return plan;

    const long long skipped = row * mcuHeight;
    const long long height = static_cast<long long>(f.height) - skipped;
    plan.Head.assign(start.substr(0, f.dataAt));
    plan.Head[f.sofAt + 5] = static_cast<char>((height >> 8) & 0xFF);
    plan.Head[f.sofAt + 6] = static_cast<char>(height & 0xFF);
    plan.DataAt = f.dataAt;
    plan.Markers = best;
    plan.RowsSkipped = static_cast<int>(skipped);
    plan.Ok = true;
    return plan;
}

long long JpegFindRestart(std::FILE* file, const JpegRestartPlan& plan) {
    if (!plan.Ok || std::fseek(file, static_cast<long>(plan.DataAt), SEEK_SET) != 0) return -1;
    std::vector<unsigned char> buffer(256 * 1024);
    long long base = static_cast<long long>(plan.DataAt);  // file offset of buffer[0]
    std::size_t have = 0;
    long long seen = 0;
    for (;;) {
        const std::size_t n = std::fread(buffer.data() + have, 1, buffer.size() - have, file);
        if (n == 0) return -1;
        have += n;
        std::size_t at = 0;
        while (at < have) {
            const void* ff = std::memchr(buffer.data() + at, kMarker, have - at);
            if (!ff) {
                at = have;
                break;
            }
            at = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - buffer.data());
            if (at + 1 >= have) break;  // the byte after it comes with the next read
            const unsigned next = buffer[at + 1];
            if (next == 0x00 || next == kMarker) {  // stuffed byte, or fill before a marker
                at += next == 0x00 ? 2 : 1;
                continue;
            }
            if (next < kRst0 || next > kRst7) return -1;
            if (static_cast<long long>(next - kRst0) != seen % kRestartCycle) return -1;
            if (++seen == plan.Markers) return base + static_cast<long long>(at) + 2;
            at += 2;
        }
        // At most the one 0xFF whose next byte is still unread stays.
        const std::size_t keep = have - at;
        std::memmove(buffer.data(), buffer.data() + at, keep);
        base += static_cast<long long>(at);
        have = keep;
    }
}
