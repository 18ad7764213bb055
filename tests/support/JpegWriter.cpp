/*
 * Wraps libjpeg's compressor around a memory buffer that libjpeg allocates and this class frees.
 * Settings come first, then Start, the rows and Finish; TablesOnly replaces those last three.
 */
#include "JpegWriter.h"

#include <cstdlib>

namespace qolt::test {

JpegWriter::JpegWriter(int width, int height, int components, J_COLOR_SPACE space, int quality) {
    Compressor.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Compressor);
    jpeg_mem_dest(&Compressor, &Buffer, &Size);
    Compressor.image_width = static_cast<JDIMENSION>(width);
    Compressor.image_height = static_cast<JDIMENSION>(height);
    Compressor.input_components = components;
    Compressor.in_color_space = space;
    // The defaults depend on the input colour space and overwrite the quality, so this call stands
    // between the two.
    jpeg_set_defaults(&Compressor);
    jpeg_set_quality(&Compressor, quality, TRUE);
}

JpegWriter::~JpegWriter() {
    jpeg_destroy_compress(&Compressor);
    std::free(Buffer);
}

void JpegWriter::Start() {
    jpeg_start_compress(&Compressor, TRUE);
}

void JpegWriter::WriteRow(JSAMPROW row) {
    jpeg_write_scanlines(&Compressor, &row, 1);
}

std::string JpegWriter::Finish() {
    jpeg_finish_compress(&Compressor);
    return TakeBytes();
}

std::string JpegWriter::TablesOnly() {
    jpeg_write_tables(&Compressor);
    return TakeBytes();
}

std::string JpegWriter::TakeBytes() {
    std::string bytes(reinterpret_cast<const char*>(Buffer), Size);
    std::free(Buffer);
    // Once the bytes are copied out, the null pointer keeps the destructor from freeing the buffer
    // twice.
    Buffer = nullptr;
    Size = 0;
    return bytes;
}

}  // namespace qolt::test
