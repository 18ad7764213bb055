#pragma once

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <string>

#include <jpeglib.h>

namespace qolt::test {

// libjpeg's compressor writing into memory, for fixtures that want a real
// stream. Further settings go into Info() before Start; each row holds width
// times components samples.
class JpegWriter {
  public:
    JpegWriter(int width, int height, int components, J_COLOR_SPACE space, int quality);
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    jpeg_compress_struct& Info() { return Compressor; }
    void Start();
    void WriteRow(JSAMPROW row);
    // The whole stream, once every row is written.
    std::string Finish();
    // Instead of Start to Finish: a stream of the tables alone (SOI, tables, EOI).
    std::string TablesOnly();

  private:
    std::string TakeBytes();

    jpeg_compress_struct Compressor;
    jpeg_error_mgr Errors;
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
};

}  // namespace qolt::test
