#include "platform/core/jpeg_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

// jpeglib.h needs <cstdio> first; jerror.h gives the message codes.
#include <jerror.h>

#include "platform/core/jpeg_restart.h"

namespace {

// libjpeg reports fatal errors through error_exit, which by default prints and
// exits. Ours jumps back to the decode call with the message kept.
struct ErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Warnings stay silent. Running out of data is the one warning that means the
// picture cannot be what the file claims: a truncated file is an error.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
    if (level < 0) cinfo->err->num_warnings++;
}

void OnProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kJpegMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->Message, sizeof err->Message, "Too many scans (more than %d)",
                      kJpegMaxScans);
        std::longjmp(err->Jump, 1);
    }
}

// Owns a decompressor and its error manager; the source is attached by the
// caller. Members are plain C data, so a longjmp past them is harmless.
struct Decompressor {
    jpeg_decompress_struct Info{};
    ErrorManager Err{};
    jpeg_progress_mgr Progress{};

    Decompressor() {
        Info.err = jpeg_std_error(&Err.Pub);
        Err.Pub.error_exit = OnError;
        Err.Pub.emit_message = OnMessage;
        Err.Message[0] = '\0';
        jpeg_create_decompress(&Info);
        Progress.progress_monitor = OnProgress;
        Info.progress = &Progress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&Info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

class File {
public:
    explicit File(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
    ~File() {
        if (f_) std::fclose(f_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

bool AttachMemory(Decompressor& d, std::string_view bytes) {
    if (bytes.empty()) return false;
    jpeg_mem_src(&d.Info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    return true;
}

// The source of a decode from a restart marker: the planned head first,
// then the file from the marker on. Plain C data, like the decompressor.
struct CutSource {
    jpeg_source_mgr Pub{};
    std::FILE* File = nullptr;
    JOCTET Buffer[64 * 1024];
};

void CutInit(j_decompress_ptr) {}
void CutTerm(j_decompress_ptr) {}

boolean CutFill(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<CutSource*>(cinfo->src);
    std::size_t n = std::fread(source->Buffer, 1, sizeof source->Buffer, source->File);
    if (n == 0) {
        // As libjpeg's own sources do: a warning (an error here) and an EOI.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->Buffer[0] = 0xFF;
        source->Buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->Pub.next_input_byte = source->Buffer;
    source->Pub.bytes_in_buffer = n;
    return TRUE;
}

void CutSkip(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0) return;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void AttachCut(Decompressor& d, CutSource& source, std::string_view head, std::FILE* file) {
    source.File = file;
    source.Pub.init_source = CutInit;
    source.Pub.fill_input_buffer = CutFill;
    source.Pub.skip_input_data = CutSkip;
    source.Pub.resync_to_restart = jpeg_resync_to_restart;
    source.Pub.term_source = CutTerm;
    source.Pub.next_input_byte = reinterpret_cast<const JOCTET*>(head.data());
    source.Pub.bytes_in_buffer = head.size();
    d.Info.src = &source.Pub;
}

// Everything between setjmp and the end of decoding lives in these two
// functions; they create no C++ object whose destructor a longjmp could skip.
bool ReadHeader(Decompressor& d, JpegHeader& out) {
    if (setjmp(d.Err.Jump)) {
        out.Error = d.Err.Message;
        return false;
    }
    jpeg_read_header(&d.Info, TRUE);
    out.Width = static_cast<int>(d.Info.image_width);
    out.Height = static_cast<int>(d.Info.image_height);
    out.Components = d.Info.num_components;
    out.Ok = true;
    return true;
}

bool IsCmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// Adobe writes CMYK inverted (0 = full ink); other writers do not.
void CmykRowToRgb(const JSAMPLE* in, std::uint8_t* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    }
}

bool Decode(Decompressor& d, const JpegDecodeOptions& opt, std::vector<JSAMPLE>& row,
            JpegImage& out) {
    if (setjmp(d.Err.Jump)) {
        out.Error = d.Err.Message;
        out.Rgb.clear();
        return false;
    }
    jpeg_read_header(&d.Info, TRUE);
    out.FullWidth = static_cast<int>(d.Info.image_width);
    out.FullHeight = static_cast<int>(d.Info.image_height);
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(d.Info.image_width) * d.Info.image_height;
    if (pixels > opt.MaxPixels) {
        out.Error = "Image too large (" + std::to_string(out.FullWidth) + " x " +
                    std::to_string(out.FullHeight) + " pixels)";
        return false;
    }
    const bool cmyk = IsCmyk(d.Info.jpeg_color_space);
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    d.Info.scale_denom = 8;
    d.Info.scale_num = 8;
    if (!opt.Crop && opt.MinWidth > 0 && opt.MinHeight > 0)
        d.Info.scale_num = static_cast<unsigned>(
            JpegScaleFor(out.FullWidth, out.FullHeight, opt.MinWidth, opt.MinHeight));
    out.ScaleNum = static_cast<int>(d.Info.scale_num);

    // Region of the output to deliver; the whole output unless cropping.
    JpegRect want{0, 0, 0, 0};
    if (opt.Crop) {
        const int left = std::clamp(opt.Region.Left, 0, out.FullWidth);
        const int top = std::clamp(opt.Region.Top, 0, out.FullHeight);
        const int right = std::clamp(opt.Region.Left + std::max(opt.Region.Width, 0), left,
                                     out.FullWidth);
        const int bottom = std::clamp(opt.Region.Top + std::max(opt.Region.Height, 0), top,
                                      out.FullHeight);
        want = {left, top, right - left, bottom - top};
        if (want.Width == 0 || want.Height == 0) {
            out.Error = "Empty region";
            return false;
        }
    }

    jpeg_start_decompress(&d.Info);
    if (!opt.Crop) want = {0, 0, static_cast<int>(d.Info.output_width),
                           static_cast<int>(d.Info.output_height)};

    // The decoder's columns. jpeg_crop_scanline moves the left edge back to
    // an iMCU boundary, and upsampling treats both edges of the span like
    // image edges; a margin of one iMCU on each side keeps the wanted columns
    // identical to a full decode.
    int spanLeft = 0;
    int spanWidth = static_cast<int>(d.Info.output_width);
    if (opt.Crop && want.Width < spanWidth) {
        const int margin = 8 * d.Info.max_h_samp_factor;
        const int left = std::max(want.Left - margin, 0);
        const int right = std::min(want.Left + want.Width + margin, spanWidth);
        JDIMENSION x = static_cast<JDIMENSION>(left);
        JDIMENSION w = static_cast<JDIMENSION>(right - left);
        jpeg_crop_scanline(&d.Info, &x, &w);
        spanLeft = static_cast<int>(x);
        spanWidth = static_cast<int>(w);
    }
    const int channels = d.Info.output_components;
    row.assign(static_cast<std::size_t>(spanWidth) * channels, 0);
    out.Rgb.assign(static_cast<std::size_t>(want.Width) * want.Height * 3, 0);
    out.Width = want.Width;
    out.Height = want.Height;
    out.Left = want.Left;
    out.Top = want.Top;

    if (want.Top > 0) {
        JDIMENSION skipped = jpeg_skip_scanlines(&d.Info, static_cast<JDIMENSION>(want.Top));
        if (skipped != static_cast<JDIMENSION>(want.Top)) {
            out.Error = "Cannot skip to the region";
            out.Rgb.clear();
            return false;
        }
    }
    const bool inverted = d.Info.saw_Adobe_marker;
    const int offset = want.Left - spanLeft;
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < want.Height; ++y) {
        if (jpeg_read_scanlines(&d.Info, rows, 1) != 1) {
            out.Error = "Image data ended early";
            out.Rgb.clear();
            return false;
        }
        std::uint8_t* dst = out.Rgb.data() + static_cast<std::size_t>(y) * want.Width * 3;
        const JSAMPLE* src = row.data() + static_cast<std::size_t>(offset) * channels;
        if (channels == 4)
            CmykRowToRgb(src, dst, want.Width, inverted);
        else
            std::copy(src, src + static_cast<std::size_t>(want.Width) * 3, dst);
    }
    // Rows below a region are not needed; abort instead of decoding them.
    if (d.Info.output_scanline < d.Info.output_height)
        jpeg_abort_decompress(&d.Info);
    else
        jpeg_finish_decompress(&d.Info);
    out.Ok = true;
    return true;
}

JpegImage DecodeAttached(Decompressor& d, const JpegDecodeOptions& opt) {
    JpegImage out;
    if (opt.Crop && opt.MinWidth > 0 && opt.MinHeight > 0) {
        out.Error = "Cropping and scaling cannot be combined";
        return out;
    }
    std::vector<JSAMPLE> row;
    Decode(d, opt, row, out);
    return out;
}

}  // namespace

JpegHeader JpegReadHeader(std::string_view bytes) {
    JpegHeader out;
    Decompressor d;
    if (!AttachMemory(d, bytes)) {
        out.Error = "Empty input";
        return out;
    }
    ReadHeader(d, out);
    return out;
}

JpegHeader JpegReadHeaderFile(const std::string& path) {
    JpegHeader out;
    File f(path);
    if (!f.get()) {
        out.Error = "Cannot open " + path;
        return out;
    }
    Decompressor d;
    jpeg_stdio_src(&d.Info, f.get());
    ReadHeader(d, out);
    return out;
}

JpegImage JpegDecode(std::string_view bytes, const JpegDecodeOptions& options) {
    Decompressor d;
    if (!AttachMemory(d, bytes)) {
        JpegImage out;
        out.Error = "Empty input";
        return out;
    }
    return DecodeAttached(d, options);
}

namespace {

// The restart decode on a file open at its start; it leaves the file at any
// position.
JpegImage DecodeFromRestart(std::FILE* f, const JpegDecodeOptions& options) {
    JpegImage out;
    out.Error = "No restart marker to start from";
    if (!options.Crop || options.MinWidth > 0 || options.MinHeight > 0 || options.Region.Top <= 0) return out;
    std::string start(kJpegRestartHeadBytes, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), f));
    const JpegRestartPlan plan = JpegPlanRestartCut(start, options.Region.Top);
    if (!plan.Ok) return out;
    const long long resume = JpegFindRestart(f, plan);
    if (resume < 0 || std::fseek(f, static_cast<long>(resume), SEEK_SET) != 0) return out;

    JpegDecodeOptions shifted = options;
    shifted.Region.Top -= plan.RowsSkipped;
    auto source = std::make_unique<CutSource>();
    Decompressor d;
    AttachCut(d, *source, plan.Head, f);
    JpegImage image = DecodeAttached(d, shifted);
    if (!image.Ok) return image;
    image.FullHeight += plan.RowsSkipped;
    image.Top += plan.RowsSkipped;
    if (static_cast<std::uint64_t>(image.FullWidth) * image.FullHeight > options.MaxPixels) {
        out.Error = "Image too large";
        return out;
    }
    return image;
}

}  // namespace

JpegImage JpegDecodeFileFromRestart(const std::string& path, const JpegDecodeOptions& options) {
    File f(path);
    if (!f.get()) {
        JpegImage out;
        out.Error = "No restart marker to start from";
        return out;
    }
    return DecodeFromRestart(f.get(), options);
}

JpegImage JpegDecodeFile(const std::string& path, const JpegDecodeOptions& options) {
    File f(path);
    JpegImage out;
    if (!f.get()) {
        out.Error = "Cannot open " + path;
        return out;
    }
    // A region of a photo with restart markers: from the marker above it;
    // any other file is decoded from its start, opened once either way.
    if (JpegImage cut = DecodeFromRestart(f.get(), options); cut.Ok) return cut;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
        out.Error = "Cannot read " + path;
        return out;
    }
    Decompressor d;
    jpeg_stdio_src(&d.Info, f.get());
    return DecodeAttached(d, options);
}

JpegImage JpegDecodeScaled(std::string_view bytes, int minWidth, int minHeight) {
    JpegDecodeOptions opt;
    opt.MinWidth = minWidth;
    opt.MinHeight = minHeight;
    return JpegDecode(bytes, opt);
}

JpegImage JpegDecodeRegion(std::string_view bytes, const JpegRect& region) {
    JpegDecodeOptions opt;
    opt.Crop = true;
    opt.Region = region;
    return JpegDecode(bytes, opt);
}

JpegRect JpegCentredRegion(int fullWidth, int fullHeight, int boxWidth, int boxHeight) {
    // Same rounding as placing the image at (box - size) / 2, truncated.
    JpegRect r;
    r.Left = fullWidth > boxWidth ? -((boxWidth - fullWidth) / 2) : 0;
    r.Top = fullHeight > boxHeight ? -((boxHeight - fullHeight) / 2) : 0;
    r.Width = std::min(fullWidth, boxWidth);
    r.Height = std::min(fullHeight, boxHeight);
    return r;
}

int JpegScaleFor(int fullWidth, int fullHeight, int minWidth, int minHeight) {
    for (int n = 1; n < 8; ++n) {
        const long long w = (static_cast<long long>(fullWidth) * n + 7) / 8;
        const long long h = (static_cast<long long>(fullHeight) * n + 7) / 8;
        if (w >= minWidth && h >= minHeight) return n;
    }
    return 8;
}
