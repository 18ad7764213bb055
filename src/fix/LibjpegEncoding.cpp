/*
 * Compresses grey or RGB rows held in memory into a JPEG stream through libjpeg. EncodeWithLibjpeg
 * checks the pixel buffer, lets Compress drive the library and copies the stream into a string. A
 * fatal libjpeg error jumps back into Compress, which returns false, and that becomes an
 * ImageError.
 */
#include "LibjpegEncoding.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>

namespace qolt {
namespace {

// Manager has to stay the first member: libjpeg hands back only a pointer to it, and JumpOut casts
// that pointer to the whole struct to reach Jump.
struct ErrorExit {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void JumpOut(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorExit*>(common->err)->Jump, 1);
}

void Quiet(j_common_ptr, int) {}

// Runs the compressor; false when libjpeg gave up. Nothing here owns
// memory that a longjmp would leak but the compressor itself.
bool Compress(const PhotoPixels& pixels, int quality, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct compress{};
    ErrorExit error{};
    compress.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JumpOut;
    error.Manager.emit_message = Quiet;
    // Set before jpeg_create_compress, since that call can already fail; the zeroed struct then
    // has no memory manager, which jpeg_destroy_compress accepts.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&compress);
        return false;
    }
    jpeg_create_compress(&compress);
    jpeg_mem_dest(&compress, out, size);
    compress.image_width = pixels.Width;
    compress.image_height = pixels.Height;
    compress.input_components = pixels.Channels;
    compress.in_color_space = pixels.Channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, quality, TRUE);
    compress.optimize_coding = TRUE;
    // jpeg_set_defaults halves the chroma of RGB input both ways, so the sampling factors are put
    // back to 1.
    if (pixels.Channels == 3) {
        for (int i = 0; i < 3; ++i) {
            compress.comp_info[i].h_samp_factor = 1;
            compress.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&compress, TRUE);
    const size_t stride = size_t{pixels.Width} * static_cast<size_t>(pixels.Channels);
    while (compress.next_scanline < compress.image_height) {
        // At 390 pixels and three channels a row is 1170 bytes, so row 2 starts at byte 2340.
        JSAMPROW row = const_cast<JSAMPROW>(&pixels.Bytes[compress.next_scanline * stride]);
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    return true;
}

}  // namespace

std::string EncodeWithLibjpeg(const PhotoPixels& pixels, int quality) {
    if (pixels.Width == 0 || pixels.Height == 0 || (pixels.Channels != 1 && pixels.Channels != 3) ||
        pixels.Bytes.size() !=
            size_t{pixels.Width} * pixels.Height * static_cast<size_t>(pixels.Channels))
        throw ImageError("no pixels to encode");
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = Compress(pixels, quality, &buffer, &size);
    std::string jpeg;
    if (done) jpeg.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!done) throw ImageError("cannot encode");
    return jpeg;
}

}  // namespace qolt
