/*
 * Wraps libjpeg for header reads, decoding and encoding. Each public function first checks the
 * start bytes, then calls a Run helper that sets a setjmp point. libjpeg's fatal errors and the
 * progress monitor's stops longjmp back to that point, where the flags the callbacks left in
 * ErrorManager choose the JpegStatus. Decoding takes its scale, window, memory, scan and time
 * limits from JpegDecodeOptions. Encoding writes into a libjpeg memory buffer, which is copied
 * into a string and then freed.
 */
#include "server/imaging/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace velmora::server {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// we jump back to the caller's setjmp. The functions that hold a setjmp keep
// only plain data in their frame, so the jump skips no destructor.
struct ErrorManager {
    // Must stay the first member: libjpeg is given &pub, and the callbacks cast cinfo->err back to
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Set by OnMessage, by RunDecode once the header is read, and by OnProgress; after a jump they
    // decide which status is returned.
    bool truncated;
    bool past_header;
    bool too_costly;
};

[[noreturn]] void OnFatalError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about corrupt data. Two of them mean data is
    // missing and libjpeg fills the rest with grey: the memory source ran out
    // (JWRN_JPEG_EOF), or a marker such as EOI came in the middle of a scan
    // (JWRN_HIT_MARKER, "premature end of data segment").
    const int code = cinfo->err->msg_code;
    // Replacing emit_message means nothing is printed, and every other message is ignored.
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

// Processor time of the calling thread only, so time spent waiting does not count against the
// limit.
double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Called by libjpeg between rows of every scan: ends decoding as TooCostly
// when the picture has too many scans, the time is spent, or the caller
// gives up.
struct WorkLimit {
    jpeg_progress_mgr pub;
    int max_scans;
    double cpu_deadline;  // thread processor seconds; 0: none
    const std::atomic<bool>* abandon;
    unsigned calls;
};

void OnProgress(j_common_ptr cinfo) {
    auto* limit = reinterpret_cast<WorkLimit*>(cinfo->progress);
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    bool stop = d->input_scan_number > limit->max_scans;
    // Reading the clock costs a system call: look every few rows.
    if (!stop && (++limit->calls & 15) == 0) {
        stop = (limit->cpu_deadline > 0 && ThreadCpuSeconds() > limit->cpu_deadline) ||
               (limit->abandon && limit->abandon->load(std::memory_order_relaxed));
    }
    if (stop) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        err->too_costly = true;
        // The jump lands in RunDecode's setjmp, which destroys the decompressor and returns
        // TooCostly.
        std::longjmp(err->jump, 1);
    }
}

void OnOutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnFatalError;
    err.pub.emit_message = OnMessage;
    err.pub.output_message = OnOutputMessage;
    err.truncated = false;
    err.past_header = false;
    err.too_costly = false;
}

// The SOI marker FF D8, then the FF that begins the next marker; anything else never reaches
// libjpeg.
bool LooksLikeJpeg(std::string_view bytes) {
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

JpegStatus RunReadHeader(const unsigned char* data, std::size_t size, JpegHeader& out) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        // A failed header read is Truncated when libjpeg warned of missing data, and NotJpeg
        // otherwise.
        return err.truncated ? JpegStatus::Truncated : JpegStatus::NotJpeg;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    out.width = static_cast<int>(cinfo.image_width);
    out.height = static_cast<int>(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    // The flag is checked on success too, since the missing-data warnings do not stop libjpeg.
    return err.truncated ? JpegStatus::Truncated : JpegStatus::Ok;
}

// Greyscale, YCbCr and RGB pictures already come out as RGB (out_color_space is JCS_RGB), so they
// are copied unchanged.
void ToRgb(const unsigned char* src, bool cmyk, bool inverted, std::uint8_t* dst, int count) {
    if (!cmyk) {
        std::memcpy(dst, src, static_cast<std::size_t>(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i, src += 4, dst += 3) {
        int c = src[0], m = src[1], y = src[2], k = src[3];
        // Adobe-marked CMYK stores 255 minus the ink, so c * k / 255 gives the channel directly;
        // otherwise each value is flipped first. For example, an unmarked c = 55, k = 0 gives 200
        // * 255 / 255 = 200.
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        dst[0] = static_cast<std::uint8_t>(c * k / 255);
        dst[1] = static_cast<std::uint8_t>(m * k / 255);
        dst[2] = static_cast<std::uint8_t>(y * k / 255);
    }
}

// row is owned by the caller, so this frame, which longjmp returns into, holds no object with a
// destructor.
JpegStatus RunDecode(const unsigned char* data, std::size_t size, const JpegDecodeOptions& options,
                     JpegDecodeResult& out, std::vector<unsigned char>& row) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    WorkLimit limit{};
    limit.pub.progress_monitor = OnProgress;
    // Zero or a negative value means no scan limit in practice (2^30).
    limit.max_scans = options.max_scans > 0 ? options.max_scans : 1 << 30;
    // An absolute thread-CPU deadline: the current time plus the allowance, or 0 for none.
    limit.cpu_deadline = options.max_cpu_seconds > 0 ? ThreadCpuSeconds() + options.max_cpu_seconds : 0;
    limit.abandon = options.abandon;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        // TooCostly is checked first, since a stop may come after a missing-data warning.
        if (err.too_costly) return JpegStatus::TooCostly;
        if (err.truncated) return JpegStatus::Truncated;
        return err.past_header ? JpegStatus::Corrupt : JpegStatus::NotJpeg;
    }
    jpeg_create_decompress(&cinfo);
    // Set after jpeg_create_decompress, which clears every field of cinfo except err and
    // client_data.
    cinfo.progress = &limit.pub;
    cinfo.mem->max_memory_to_use = static_cast<long>(options.max_memory);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // From here on, a fatal error means Corrupt rather than NotJpeg.
    err.past_header = true;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Only one or three components are decoded, unless the colour space is CMYK or YCCK.
    if (!cmyk && cinfo.num_components != 1 && cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return JpegStatus::Unsupported;
    }
    const bool inverted = cmyk && cinfo.saw_Adobe_marker;
    // libjpeg converts YCCK to CMYK, so the output has four components for CMYK and three
    // otherwise.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(std::clamp(options.scale_denom, 1, 8));
    jpeg_start_decompress(&cinfo);

    const int full_w = static_cast<int>(cinfo.output_width);
    const int full_h = static_cast<int>(cinfo.output_height);
    out.scaled_width = full_w;
    out.scaled_height = full_h;
    int x0 = 0, y0 = 0, x1 = full_w, y1 = full_h;
    if (options.use_window) {
        x0 = std::clamp(options.window.x0, 0, full_w);
        x1 = std::clamp(options.window.x1, 0, full_w);
        y0 = std::clamp(options.window.y0, 0, full_h);
        y1 = std::clamp(options.window.y1, 0, full_h);
        // A window that is empty or inverted after clamping, for example x0 = x1 = 10, falls back
        // to the whole picture.
        if (x1 <= x0 || y1 <= y0) {
            x0 = y0 = 0;
            x1 = full_w;
            y1 = full_h;
        }
    }
    // Decoding only the needed columns saves most of the inverse DCT work;
    // libjpeg widens the range to whole blocks, so remember where it starts.
    JDIMENSION crop_x = static_cast<JDIMENSION>(x0);
    JDIMENSION crop_w = static_cast<JDIMENSION>(x1 - x0);
    // jpeg_crop_scanline moves crop_x down to a block boundary and sets output_width to the
    // widened crop. Asking for x0 = 20 with 16-pixel iMCUs gives crop_x = 16, so the window starts
    // 4 pixels into each row.
    if (x0 > 0 || x1 < full_w) jpeg_crop_scanline(&cinfo, &crop_x, &crop_w);
    else crop_x = 0;

    out.origin_x = x0;
    out.origin_y = y0;
    out.image = RgbImage(x1 - x0, y1 - y0);
    const int comps = cinfo.output_components;
    row.resize(static_cast<std::size_t>(cinfo.output_width) * comps);
    JSAMPROW rows[1] = {row.data()};
    // Every row is read, including those outside the window, so data missing near the end is still
    // noticed.
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, rows, 1);
        if (y < y0 || y >= y1) continue;
        // Skips the columns that libjpeg added in front of x0 when it widened the crop.
        const unsigned char* src = row.data() + static_cast<std::size_t>(x0 - static_cast<int>(crop_x)) * comps;
        ToRgb(src, cmyk, inverted, out.image.at(0, y - y0), x1 - x0);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // A truncated picture is still decoded here; DecodeJpeg then drops its pixels.
    return err.truncated ? JpegStatus::Truncated : JpegStatus::Ok;
}

bool RunEncode(const RgbImage& image, const JpegEncodeOptions& options, unsigned char** buffer,
               unsigned long* size) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates and grows *buffer itself; the caller frees it even when encoding
    // fails.
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that field must be set first.
    jpeg_set_defaults(&cinfo);
    if (options.greyscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    // TRUE limits the quantisation tables to baseline values (at most 255).
    jpeg_set_quality(&cinfo, std::clamp(options.quality, 1, 100), TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.at(0, static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

JpegHeader ReadJpegHeader(std::string_view bytes) {
    JpegHeader header;
    if (!LooksLikeJpeg(bytes)) return header;
    header.status =
        RunReadHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header);
    // Sizes from a failed read are zeroed, so only an Ok header carries dimensions.
    if (header.status != JpegStatus::Ok) header.width = header.height = 0;
    return header;
}

JpegDecodeResult DecodeJpeg(std::string_view bytes, const JpegDecodeOptions& options) {
    JpegDecodeResult result;
    if (!LooksLikeJpeg(bytes)) return result;
    // Kept here, outside RunDecode's setjmp frame, so a longjmp skips no destructor.
    std::vector<unsigned char> row;
    result.status =
        RunDecode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), options, result, row);
    // Any status other than Ok, Truncated included, returns an empty image; the scaled size and
    // origin may still be filled in.
    if (result.status != JpegStatus::Ok) result.image = RgbImage();
    return result;
}

std::string EncodeJpeg(const RgbImage& image, int quality) {
    JpegEncodeOptions options;
    options.quality = quality;
    return EncodeJpeg(image, options);
}

std::string EncodeJpeg(const RgbImage& image, const JpegEncodeOptions& options) {
    // A buffer that does not hold exactly width * height * 3 bytes is refused before libjpeg reads
    // it.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = RunEncode(image, options, &buffer, &size);
    std::string out;
    if (ok && buffer) out.assign(reinterpret_cast<const char*>(buffer), size);
    // std::free matches jpeg_mem_dest's malloc, and it does nothing when buffer stayed null.
    std::free(buffer);
    return out;
}

const char* JpegStatusText(JpegStatus status) {
    switch (status) {
        case JpegStatus::Ok: return "a readable JPEG picture";
        case JpegStatus::NotJpeg: return "not a JPEG picture";
        case JpegStatus::Truncated: return "a JPEG picture that ends too early (truncated)";
        case JpegStatus::Corrupt: return "a damaged JPEG picture";
        case JpegStatus::Unsupported: return "a JPEG picture in a colour model this server does not read";
        case JpegStatus::TooCostly: return "a JPEG picture that takes too much work to decode";
    }
    return "an unreadable picture";
}

}  // namespace velmora::server
