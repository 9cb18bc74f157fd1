/*
 * Parses an AVI file held in memory into an AviMovie that lists the offset and size of each frame
 * of its first video stream, along with its size and frame rate. That stream must be Motion JPEG,
 * and no frame bytes are copied. The top-level walk reads the hdrl list for the main header and
 * the stream headers. It then reads the first movi list, with rec lists one level deep, for the
 * chunks named after the video stream's number. Finish checks the result and chooses size and
 * rate. Any failure sets Error and empties Frames, and only a full success sets Ok.
 */
#include "platform/core/avi_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/core/jpeg_decode.h"

namespace {

std::uint32_t U32(std::string_view b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    // Little-endian; the top byte is widened first so that shifting it into bit 31 stays in
    // unsigned arithmetic.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsFourCc(std::string_view b, std::size_t at, const char (&id)[5]) {
    return b.compare(at, 4, id, 4) == 0;
}

bool SameFourCcNoCase(std::string_view b, std::size_t at, const char* id) {
    for (int i = 0; i < 4; ++i) {
        char c = b[at + i];
        // Only the stored bytes are upper-cased, so "mjpg" matches, but id must be upper case.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != id[i]) return false;
    }
    return true;
}

// Motion JPEG under the names writers use for it.
bool IsMjpeg(std::string_view b, std::size_t at) {
    return SameFourCcNoCase(b, at, "MJPG") || SameFourCcNoCase(b, at, "JPEG") ||
           SameFourCcNoCase(b, at, "AVRN") || SameFourCcNoCase(b, at, "DMB1");
}

struct Chunk {
    std::size_t Id = 0;    // offset of the four-character code
    std::size_t Data = 0;  // offset of the data
    std::size_t Size = 0;  // data size as stored
    std::size_t Next = 0;  // offset of the following chunk
};

enum class Step { Chunk, End, Bad };

// The chunk at pos inside [.., end). The pad byte after an odd size may be
// missing at the very end of the enclosing list.
Step NextChunk(std::string_view b, std::size_t pos, std::size_t end, Chunk& c) {
    if (pos >= end) return Step::End;
    // Fewer than 8 bytes cannot hold a code and a size.
    if (end - pos < 8) return Step::Bad;
    c.Id = pos;
    c.Data = pos + 8;
    c.Size = U32(b, pos + 4);
    // Compared as a difference so that a huge stored size cannot wrap: at pos 100 with end 120, a
    // size of 13 exceeds the 12 bytes left.
    if (c.Size > end - c.Data) return Step::Bad;
    // A size of 5 puts Next 6 bytes on; a missing pad is clamped to end.
    c.Next = c.Data + c.Size + (c.Size & 1);
    if (c.Next > end) c.Next = end;
    return Step::Chunk;
}

struct Parser {
    std::string_view B;
    AviMovie& M;
    bool HaveHeader = false;
    bool HaveVideo = false;
    bool HaveMovi = false;
    char FrameId[2] = {'0', '0'};  // the video stream's two-digit number
    int StreamCount = 0;
    std::uint32_t StreamRate = 0;
    std::uint32_t StreamScale = 0;
    int StrfWidth = 0;
    int StrfHeight = 0;

    bool Fail(const char* text) {
        M.Error = text;
        return false;
    }

    bool MainHeader(const Chunk& c) {
        if (c.Size < 56) return Fail("Main header too short");
        M.MicroSecPerFrame = U32(B, c.Data);
        // The top bit is dropped, so a stored 0x80000280 gives 640.
        M.Width = static_cast<int>(U32(B, c.Data + 32) & 0x7fffffff);
        M.Height = static_cast<int>(U32(B, c.Data + 36) & 0x7fffffff);
        HaveHeader = true;
        return true;
    }

    bool StreamList(std::size_t pos, std::size_t end) {
        // Every stream list takes a number, video or not, so the index matches the stream's
        // position.
        const int index = StreamCount++;
        if (HaveVideo) return true;  // only the first video stream plays
        Chunk c;
        bool video = false;
        std::uint32_t rate = 0, scale = 0;
        for (Step s; (s = NextChunk(B, pos, end, c)) != Step::End; pos = c.Next) {
            if (s == Step::Bad) return Fail("Corrupt stream header list");
            if (IsFourCc(B, c.Id, "strh")) {
                if (c.Size < 48) return Fail("Stream header too short");
                // A non-video stream list is left at once.
                if (!IsFourCc(B, c.Data, "vids")) return true;
                video = true;
                scale = U32(B, c.Data + 20);
                rate = U32(B, c.Data + 24);
                // The handler code is often empty or generic; the format
                // chunk's compression decides whether this is Motion JPEG.
            } else if (IsFourCc(B, c.Id, "strf") && video) {
                if (c.Size < 40) return Fail("Video format too short");
                // Compression is at offset 16 of the format chunk, width at 4 and height at 8.
                if (!IsMjpeg(B, c.Data + 16)) return Fail("Video is not Motion JPEG");
                StrfWidth = static_cast<int>(U32(B, c.Data + 4) & 0x7fffffff);
                const auto h = static_cast<std::int32_t>(U32(B, c.Data + 8));
                // A negative height keeps its magnitude. INT32_MIN, whose negation overflows,
                // becomes 0, which fails Finish if the main header gives no size either.
                StrfHeight = h < 0 ? (h == INT32_MIN ? 0 : -h) : h;
                HaveVideo = true;
            }
        }
        if (video && !HaveVideo) return Fail("Video stream without format");
        if (HaveVideo) {
            StreamRate = rate;
            StreamScale = scale;
            // Stream 1 gives "01", so its frames are the chunks "01dc" or "01db"; a number over 99
            // keeps its last two digits.
            FrameId[0] = static_cast<char>('0' + index / 10 % 10);
            FrameId[1] = static_cast<char>('0' + index % 10);
        }
        return true;
    }

    bool HeaderList(std::size_t pos, std::size_t end) {
        Chunk c;
        for (Step s; (s = NextChunk(B, pos, end, c)) != Step::End; pos = c.Next) {
            if (s == Step::Bad) return Fail("Corrupt header list");
            if (IsFourCc(B, c.Id, "avih")) {
                if (!MainHeader(c)) return false;
            } else if (IsFourCc(B, c.Id, "LIST") && c.Size >= 4 &&
                       IsFourCc(B, c.Data, "strl")) {
                if (!StreamList(c.Data + 4, c.Data + c.Size)) return false;
            }
        }
        return true;
    }

    bool IsFrameChunk(std::size_t id) const {
        return B[id] == FrameId[0] && B[id + 1] == FrameId[1] &&
               B[id + 2] == 'd' && (B[id + 3] == 'c' || B[id + 3] == 'b');
    }

    bool MoviList(std::size_t pos, std::size_t end, int depth) {
        Chunk c;
        for (Step s; (s = NextChunk(B, pos, end, c)) != Step::End; pos = c.Next) {
            if (s == Step::Bad) return Fail("Truncated or corrupt frame data");
            if (IsFrameChunk(c.Id)) {
                M.Frames.push_back({c.Data, c.Size});
            } else if (IsFourCc(B, c.Id, "LIST") && depth == 0) {
                // Only at depth 0, so a list inside a rec list is skipped.
                if (c.Size < 4) return Fail("Corrupt list in frame data");
                if (IsFourCc(B, c.Data, "rec ") && !MoviList(c.Data + 4, c.Data + c.Size, 1))
                    return false;
            }
        }
        return true;
    }

    bool Top(std::size_t pos, std::size_t end) {
        Chunk c;
        for (Step s; (s = NextChunk(B, pos, end, c)) != Step::End; pos = c.Next) {
            if (s == Step::Bad) return Fail("Truncated or corrupt file");
            // Other top-level chunks, such as an index, are passed over.
            if (!IsFourCc(B, c.Id, "LIST")) continue;
            if (c.Size < 4) return Fail("Corrupt list");
            const std::size_t listEnd = c.Data + c.Size;
            if (IsFourCc(B, c.Data, "hdrl")) {
                if (!HeaderList(c.Data + 4, listEnd)) return false;
            } else if (IsFourCc(B, c.Data, "movi")) {
                // The headers must come first: a movi list seen before any video stream ends the
                // parse.
                if (!HaveVideo) return Fail("No Motion JPEG video stream");
                // Only the first movi list is read.
                if (HaveMovi) continue;
                HaveMovi = true;
                if (!MoviList(c.Data + 4, listEnd, 0)) return false;
            }
        }
        return true;
    }

    bool Finish() {
        if (!HaveHeader) return Fail("No main header");
        if (!HaveVideo) return Fail("No Motion JPEG video stream");
        if (!HaveMovi || M.Frames.empty()) return Fail("No video frames");
        // Either size missing from the main header makes both come from the video format chunk.
        if (M.Width == 0 || M.Height == 0) {
            M.Width = StrfWidth;
            M.Height = StrfHeight;
        }
        if (M.Width <= 0 || M.Height <= 0 || M.Width > kAviMaxDimension ||
            M.Height > kAviMaxDimension ||
            static_cast<std::uint64_t>(M.Width) * static_cast<std::uint64_t>(M.Height) >
                kJpegMaxPixels)
            return Fail("Invalid frame size");
        // Stream rate over scale is preferred, for example 30000/1001 for about 29.97 frames a
        // second. Otherwise 40000 microseconds a frame gives 1000000/40000, 25 a second.
        if (StreamRate > 0 && StreamScale > 0) {
            M.RateNum = StreamRate;
            M.RateDen = StreamScale;
        } else if (M.MicroSecPerFrame > 0) {
            M.RateNum = 1000000;
            M.RateDen = M.MicroSecPerFrame;
        } else {
            return Fail("No frame rate");
        }
        // Below one frame an hour or above a thousand a second is not a movie.
        const double fps = M.FramesPerSecond();
        if (fps < 1.0 / 3600 || fps > 1000) return Fail("Invalid frame rate");
        bool anyPicture = false;
        // Empty frame chunks stay in the list, but at least one frame must have bytes.
        for (const AviFrame& f : M.Frames) anyPicture = anyPicture || f.Size > 0;
        if (!anyPicture) return Fail("No video frames");
        return true;
    }
};

}  // namespace

std::int64_t AviMovie::FramesAfter(std::int64_t elapsedMicroSec) const {
    if (elapsedMicroSec <= 0 || RateNum == 0 || RateDen == 0) return 0;
    // elapsed * num / (den * 1e6), in 128-bit to stay exact for any rate.
    const __int128 n = static_cast<__int128>(elapsedMicroSec) * RateNum;
    const __int128 d = static_cast<__int128>(RateDen) * 1000000;
    // At 30000/1001, 1000000 microseconds give 30000000000 / 1001000000, so 29 frames, rounded
    // down.
    return static_cast<std::int64_t>(n / d);
}

AviMovie AviRead(std::string_view bytes) {
    AviMovie m;
    Parser p{bytes, m};
    if (bytes.size() < 12 || !IsFourCc(bytes, 0, "RIFF") || !IsFourCc(bytes, 8, "AVI ")) {
        m.Error = "Not an AVI file";
        return m;
    }
    const std::size_t riffSize = U32(bytes, 4);
    // The RIFF size counts from byte 8 and must lie inside the buffer; bytes past it are ignored.
    if (riffSize < 4 || riffSize > bytes.size() - 8) {
        m.Error = "Truncated file";
        return m;
    }
    if (!p.Top(12, 8 + riffSize) || !p.Finish()) {
        // A failed parse never leaves a partial frame list behind.
        m.Frames.clear();
        return m;
    }
    m.Ok = true;
    return m;
}

// Frame offsets refer to `bytes`, which must outlive any use of them.
AviMovie AviReadFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    AviMovie m;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        m.Error = "Cannot open " + path;
        return m;
    }
    char buf[65536];
    std::size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before appending, so bytes never grows past kAviMaxFileBytes.
        if (bytes.size() + n > kAviMaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(buf, n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge || readError) {
        bytes.clear();
        m.Error = tooLarge ? "File too large" : "Cannot read " + path;
        return m;
    }
    return AviRead(bytes);
}

std::string_view AviFrameBytes(std::string_view bytes, const AviMovie& movie, int index) {
    if (index < 0 || index >= movie.FrameCount()) return {};
    const AviFrame& f = movie.Frames[static_cast<std::size_t>(index)];
    // Checked against the buffer given here, so one shorter than the parsed file gives an empty
    // view instead of reading past it.
    if (f.Offset > bytes.size() || f.Size > bytes.size() - f.Offset) return {};
    return bytes.substr(f.Offset, f.Size);
}
