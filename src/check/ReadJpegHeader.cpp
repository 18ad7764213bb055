#include "ReadJpegHeader.h"

#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

static_assert(JPEG_LIB_VERSION == 62, "built against the libjpeg 6b API");

#include "platform/Files.h"

namespace qolt {
namespace {

// Headers sit in the first few KB; EXIF blocks before the frame are skipped by seeking.
constexpr size_t ChunkSize = 4096;

struct FileSource {
    jpeg_source_mgr Public;
    int Fd;
    JOCTET Buffer[ChunkSize];
};

struct ErrorTrap {
    jpeg_error_mgr Public;
    std::jmp_buf Jump;
};

void OnFatalError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->Jump, 1);
}
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const long n = ReadSome(src->Fd, src->Buffer, ChunkSize);
    // The end of the data before the first scan, or a read error, ends the read:
    // there is no use in libjpeg's fake end-of-image here.
    if (n <= 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->Public.next_input_byte = src->Buffer;
    src->Public.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    const auto wanted = static_cast<size_t>(count);
    if (wanted <= src->Public.bytes_in_buffer) {
        src->Public.next_input_byte += wanted;
        src->Public.bytes_in_buffer -= wanted;
        return;
    }
    const uint64_t beyond = wanted - src->Public.bytes_in_buffer;
    src->Public.bytes_in_buffer = 0;
    if (lseek(src->Fd, static_cast<off_t>(beyond), SEEK_CUR) < 0) ERREXIT(cinfo, JERR_INPUT_EOF);
}

// Bytes already in memory; running out before the first scan ends the read,
// as the end of a file does.
boolean NoMoreInput(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void SkipInMemory(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<size_t>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Kept free of objects with destructors: libjpeg leaves it by longjmp.
// Reads from fd, or from data when fd is negative.
bool ParseHeader(int fd, const uint8_t* data, size_t dataSize, JpegSize& size) {
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    FileSource source;
    std::memset(&cinfo, 0, sizeof cinfo);

    cinfo.err = jpeg_std_error(&trap.Public);
    trap.Public.error_exit = OnFatalError;
    trap.Public.emit_message = IgnoreMessage;
    trap.Public.output_message = IgnoreOutput;
    if (setjmp(trap.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);

    source.Public.init_source = InitSource;
    source.Public.fill_input_buffer = fd >= 0 ? FillInputBuffer : NoMoreInput;
    source.Public.skip_input_data = fd >= 0 ? SkipInputData : SkipInMemory;
    source.Public.resync_to_restart = jpeg_resync_to_restart;
    source.Public.term_source = TermSource;
    source.Public.next_input_byte = fd >= 0 ? nullptr : data;
    source.Public.bytes_in_buffer = fd >= 0 ? 0 : dataSize;
    source.Fd = fd;
    cinfo.src = &source.Public;

    const int status = jpeg_read_header(&cinfo, TRUE);
    const bool ok = status == JPEG_HEADER_OK;
    if (ok) {
        size.Width = cinfo.image_width;
        size.Height = cinfo.image_height;
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

}  // namespace

std::optional<JpegSize> ReadJpegHeader(int fd, uint64_t sizeAtOpen) {
    if (sizeAtOpen == 0) return JpegSize{};
    JpegSize size;
    if (!ParseHeader(fd, nullptr, 0, size)) return std::nullopt;
    return size;
}

std::optional<JpegSize> ReadJpegHeader(const uint8_t* data, size_t size) {
    if (size == 0) return JpegSize{};
    JpegSize header;
    if (!ParseHeader(-1, data, size, header)) return std::nullopt;
    return header;
}

std::optional<JpegSize> ReadJpegHeader(const std::string& path) {
    const auto file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    return ReadJpegHeader(file->Fd.Get(), file->Status.Size);
}

}  // namespace qolt
