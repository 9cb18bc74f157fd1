/*
 * Compresses packed RGB or CMYK pixels into an in-memory JPEG with libjpeg. Encode checks the size
 * and builds a Compressor, whose error manager turns libjpeg's fatal errors into a longjmp back
 * into Run. Run sets the compressor up from the options, feeds the rows one at a time (turning RGB
 * into one grey channel when asked) and copies the finished bytes into the result. The
 * Compressor's destructor releases libjpeg's state and the output buffer after both a finished and
 * a failed encode.
 */
#include "platform/core/jpeg_encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// Pub must stay the first member: OnError casts the library's jpeg_error_mgr pointer back to the
// whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default fatal-error handler, which would end the process: the message is
// formatted into Message, then control jumps back to the setjmp in Run.
[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Keeps libjpeg's warnings and trace messages from being printed.
void OnMessage(j_common_ptr, int) {}

// The output buffer lives in this struct (not in registers), so it can still
// be freed after a longjmp.
struct Compressor {
    jpeg_compress_struct Info{};
    ErrorManager Err{};
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;

    Compressor() {
        Info.err = jpeg_std_error(&Err.Pub);
        Err.Pub.error_exit = OnError;
        Err.Pub.emit_message = OnMessage;
        jpeg_create_compress(&Info);
    }
    ~Compressor() {
        jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

void SetSampling(jpeg_compress_struct& c, JpegSampling s) {
    // Only the first component (luminance) gets more than 1: 4:4:4 gives 1x1, 4:2:2 gives 2x1,
    // 4:2:0 gives 2x2, while chroma stays 1x1.
    c.comp_info[0].h_samp_factor = s == JpegSampling::Yuv444 ? 1 : 2;
    c.comp_info[0].v_samp_factor = s == JpegSampling::Yuv420 ? 2 : 1;
    for (int i = 1; i < c.num_components; ++i) {
        c.comp_info[i].h_samp_factor = 1;
        c.comp_info[i].v_samp_factor = 1;
    }
}

bool Run(Compressor& c, const std::uint8_t* pixels, int width, int height, int inComponents,
         J_COLOR_SPACE inSpace, const JpegEncodeOptions& opt, std::vector<JSAMPLE>& grey,
         JpegEncoded& out) {
    // setjmp returns nonzero only when OnError jumps here; out.Ok stays false and Error takes
    // libjpeg's text.
    if (setjmp(c.Err.Jump)) {
        out.Error = c.Err.Message;
        return false;
    }
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = static_cast<JDIMENSION>(width);
    c.Info.image_height = static_cast<JDIMENSION>(height);
    // The input layout must be set before jpeg_set_defaults, which chooses the stored colour space
    // from in_color_space.
    c.Info.input_components = opt.Grey ? 1 : inComponents;
    c.Info.in_color_space = opt.Grey ? JCS_GRAYSCALE : inSpace;
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, opt.Quality, TRUE);
    // Only RGB input gets the chosen sampling; CMYK and grey keep libjpeg's defaults.
    if (inSpace == JCS_RGB && !opt.Grey) SetSampling(c.Info, opt.Sampling);
    if (opt.Progressive) jpeg_simple_progression(&c.Info);
    // Negative counts are taken as 0, meaning no restart markers.
    c.Info.restart_interval = static_cast<unsigned>(opt.RestartInterval > 0 ? opt.RestartInterval : 0);
    c.Info.restart_in_rows = opt.RestartRows > 0 ? opt.RestartRows : 0;
    jpeg_start_compress(&c.Info, TRUE);
    // The stride follows the input, so in grey mode the source still steps 3 bytes per pixel.
    const std::size_t stride = static_cast<std::size_t>(width) * inComponents;
    if (opt.Grey) grey.resize(static_cast<std::size_t>(width));
    while (c.Info.next_scanline < c.Info.image_height) {
        const std::uint8_t* src = pixels + stride * c.Info.next_scanline;
        JSAMPROW row = const_cast<JSAMPROW>(src);
        if (opt.Grey) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = src + x * 3;
                grey[static_cast<std::size_t>(x)] =
                    static_cast<JSAMPLE>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
            }
            row = grey.data();
        }
        jpeg_write_scanlines(&c.Info, &row, 1);
    }
    jpeg_finish_compress(&c.Info);
    // Copied out before the destructor frees libjpeg's buffer.
    out.Bytes.assign(reinterpret_cast<const char*>(c.Buffer), c.Size);
    out.Ok = true;
    return true;
}

JpegEncoded Encode(const std::uint8_t* pixels, int width, int height, int components,
                   J_COLOR_SPACE space, const JpegEncodeOptions& opt) {
    JpegEncoded out;
    // 65500 is the largest dimension libjpeg accepts.
    if (!pixels || width <= 0 || height <= 0 || width > 65500 || height > 65500) {
        out.Error = "Invalid image size";
        return out;
    }
    Compressor c;
    std::vector<JSAMPLE> grey;
    Run(c, pixels, width, height, components, space, opt, grey, out);
    return out;
}

}  // namespace

JpegEncoded JpegEncodeRgb(const std::uint8_t* rgb, int width, int height,
                          const JpegEncodeOptions& options) {
    return Encode(rgb, width, height, 3, JCS_RGB, options);
}

// Apart from quality the defaults apply: no progression, no restart markers, and SetSampling is
// skipped because the space is CMYK.
JpegEncoded JpegEncodeCmyk(const std::uint8_t* cmyk, int width, int height, int quality) {
    JpegEncodeOptions opt;
    opt.Quality = quality;
    return Encode(cmyk, width, height, 4, JCS_CMYK, opt);
}
