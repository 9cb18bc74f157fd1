/*
 * Builds a whole AVI file in memory. The layout is a RIFF header, an hdrl list holding the avih
 * main header and one strl with strh and strf, a movi list with one 00dc chunk per frame, and an
 * idx1 index. BeginChunk writes a zero size and returns where the data starts. EndChunk later
 * patches the real size, so nested chunks must be ended innermost first. Frame offsets collected
 * while writing movi feed the index, and the RIFF size is patched last, once the total length is
 * known.
 */
#include "platform/core/avi_writer.h"

#include <algorithm>

namespace {

// Little-endian, low byte first: 0x12345678 appends 78 56 34 12.
void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
void PutId(std::string& s, const char* id) { s.append(id, 4); }

// Appends a chunk header with a size to be filled by EndChunk.
std::size_t BeginChunk(std::string& s, const char* id) {
    PutId(s, id);
    PutU32(s, 0);
    return s.size();
}
// The size covers only bytes since dataStart. The pad byte for an odd size is appended afterwards,
// so it falls outside this chunk but inside the enclosing one, whose EndChunk runs later.
void EndChunk(std::string& s, std::size_t dataStart) {
    const auto size = static_cast<std::uint32_t>(s.size() - dataStart);
    for (int i = 0; i < 4; ++i)
        s[dataStart - 4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    if (size & 1) s.push_back('\0');
}
// The list type code is part of the list's data, so the returned start points at the type code and
// the LIST size includes its 4 bytes.
std::size_t BeginList(std::string& s, const char* type) {
    const std::size_t start = BeginChunk(s, "LIST");
    PutId(s, type);
    return start;
}

}  // namespace

AviWriteResult AviWriteMjpeg(const std::vector<std::string>& frames, int width, int height,
                             std::uint32_t fps) {
    AviWriteResult r;
    if (frames.empty() || width <= 0 || height <= 0 || fps == 0) {
        r.Error = "Nothing to write";
        return r;
    }
    std::size_t largest = 0;
    std::size_t total = 0;
    for (const std::string& f : frames) {
        largest = std::max(largest, f.size());
        // Each frame adds an 8-byte chunk header and at most one pad byte, hence 9. The limit
        // counts only frame data, not headers or index.
        total += f.size() + 9;
    }
    if (total > 0x7fff0000u) {
        r.Error = "Movie too large";
        return r;
    }
    const auto count = static_cast<std::uint32_t>(frames.size());
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    std::string& s = r.Bytes;

    PutId(s, "RIFF");
    PutU32(s, 0);
    PutId(s, "AVI ");

    const std::size_t hdrl = BeginList(s, "hdrl");
    const std::size_t avih = BeginChunk(s, "avih");
    // Integer division: fps 30 gives 33333.
    PutU32(s, 1000000 / fps);                                  // dwMicroSecPerFrame
    PutU32(s, static_cast<std::uint32_t>(largest) * fps);      // dwMaxBytesPerSec
    PutU32(s, 0);                                               // dwPaddingGranularity
    PutU32(s, 0x10);                                            // AVIF_HASINDEX
    PutU32(s, count);                                           // dwTotalFrames
    PutU32(s, 0);                                               // dwInitialFrames
    PutU32(s, 1);                                               // dwStreams
    PutU32(s, static_cast<std::uint32_t>(largest));             // dwSuggestedBufferSize
    PutU32(s, w);
    PutU32(s, h);
    for (int i = 0; i < 4; ++i) PutU32(s, 0);
    EndChunk(s, avih);

    const std::size_t strl = BeginList(s, "strl");
    const std::size_t strh = BeginChunk(s, "strh");
    PutId(s, "vids");
    PutId(s, "MJPG");
    PutU32(s, 0);         // dwFlags
    PutU16(s, 0);         // wPriority
    PutU16(s, 0);         // wLanguage
    PutU32(s, 0);         // dwInitialFrames
    PutU32(s, 1);         // dwScale
    PutU32(s, fps);       // dwRate
    PutU32(s, 0);         // dwStart
    PutU32(s, count);     // dwLength
    PutU32(s, static_cast<std::uint32_t>(largest));
    PutU32(s, 0xffffffffu);  // dwQuality: default
    PutU32(s, 0);         // dwSampleSize
    // The strh frame rectangle as 16-bit values: left 0, top 0, right width, bottom height.
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, static_cast<std::uint16_t>(w));
    PutU16(s, static_cast<std::uint16_t>(h));
    EndChunk(s, strh);
    const std::size_t strf = BeginChunk(s, "strf");
    PutU32(s, 40);  // biSize
    PutU32(s, w);
    PutU32(s, h);
    PutU16(s, 1);   // biPlanes
    PutU16(s, 24);  // biBitCount
    PutId(s, "MJPG");
    PutU32(s, w * h * 3);  // biSizeImage
    for (int i = 0; i < 4; ++i) PutU32(s, 0);
    EndChunk(s, strf);
    EndChunk(s, strl);
    EndChunk(s, hdrl);

    const std::size_t movi = BeginList(s, "movi");
    // BeginList returned the offset of the 'movi' type code itself, so the first frame's offset
    // comes out as 4.
    const std::size_t moviId = movi;  // idx1 offsets count from the 'movi' code
    std::vector<std::uint32_t> offsets;
    for (const std::string& f : frames) {
        // Recorded before BeginChunk, so each offset points at that frame's '00dc' id.
        offsets.push_back(static_cast<std::uint32_t>(s.size() - moviId));
        const std::size_t c = BeginChunk(s, "00dc");
        s += f;
        EndChunk(s, c);
    }
    EndChunk(s, movi);

    const std::size_t idx1 = BeginChunk(s, "idx1");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        PutId(s, "00dc");
        PutU32(s, 0x10);  // AVIIF_KEYFRAME
        PutU32(s, offsets[i]);
        // The unpadded frame size, even when a pad byte follows in the file.
        PutU32(s, static_cast<std::uint32_t>(frames[i].size()));
    }
    EndChunk(s, idx1);

    // The RIFF size excludes the 8 bytes of 'RIFF' and the size field, and is known only now that
    // every chunk has been appended.
    const auto riff = static_cast<std::uint32_t>(s.size() - 8);
    for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xff);
    r.Ok = true;
    return r;
}
