#include "Corpus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "SyntheticJpeg.h"

namespace qolt::bench {
namespace {

// Distinct images, each stored under many names: generating stays fast while
// the folder still holds hundreds of different headers.
constexpr size_t DistinctImages = 300;

struct Image {
    std::string Bytes;
    bool Progressive = false;
    bool Exif = false;
};

struct Size2 {
    int W, H;
};

// Two scanner presets dominate; the rest miss the 390:567 band or hit it roughly.
Size2 PickSize(std::mt19937_64& rng) {
    static const Size2 others[] = {{480, 640}, {358, 441}, {413, 579}, {600, 800}, {295, 413}};
    const unsigned roll = static_cast<unsigned>(rng() % 100);
    if (roll < 55) return {390, 567};
    if (roll < 85) return {780, 1134};
    return others[rng() % std::size(others)];
}

// Bytes per photo, before padding and after calming the noise.
struct ByteRange {
    size_t Min = 20 * 1024;
    size_t Max = 200 * 1024;
};

Image MakeImage(std::mt19937_64& rng, const ByteRange& range) {
    SyntheticJpegSpec shape;
    const Size2 size = PickSize(rng);
    shape.Width = size.W;
    shape.Height = size.H;
    shape.Quality = 70 + static_cast<int>(rng() % 23);
    shape.Progressive = rng() % 100 < 15;
    shape.ExifBytes = rng() % 100 < 25 ? 20 * 1024 + rng() % (40 * 1024) : 0;
    shape.NoiseAmplitude = static_cast<int>(rng() % 25);
    shape.TargetBytes = range.Min + rng() % (range.Max - range.Min);
    shape.Seed = rng();
    Image image{MakeSyntheticJpeg(shape), shape.Progressive, shape.ExifBytes > 0};
    // Too much noise for the size class: calm it down rather than exceed the range.
    while (image.Bytes.size() > range.Max && shape.NoiseAmplitude > 0) {
        shape.NoiseAmplitude /= 2;
        image.Bytes = MakeSyntheticJpeg(shape);
    }
    return image;
}

std::vector<Image> MakeImages(std::mt19937_64& rng, size_t count, const ByteRange& range = {}) {
    std::vector<Image> images;
    images.reserve(count);
    for (size_t i = 0; i < count; ++i) images.push_back(MakeImage(rng, range));
    return images;
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) throw std::runtime_error("cannot close " + path);
}

// Exam numbers: year, region, then a running number; a tenth use an upper-case extension.
std::string PhotoName(std::mt19937_64& rng, size_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "%02u%04u%09zu.%s", 20 + static_cast<unsigned>(rng() % 6),
                  1100 + static_cast<unsigned>(rng() % 5400), index,
                  rng() % 10 == 0 ? "JPG" : "jpg");
    return name;
}

// What an operator's folder may hold besides photos.
std::string NotJpegBytes(size_t kind, std::string& extension) {
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,   0, 0, 13,
                                        'I',  'H', 'D', 'R', 0,    0,    0,    1,    0,   0, 0, 1,
                                        8,    2,   0,   0,   0,    0x90, 0x77, 0x53, 0xDE};
    switch (kind % 3) {
        case 0:  // a PNG saved under a JPEG name
            extension = "jpg";
            return std::string(reinterpret_cast<const char*>(png), sizeof png);
        case 1:  // a scan left as PNG
            extension = "png";
            return std::string(reinterpret_cast<const char*>(png), sizeof png);
        default:  // a photo cut off before its frame
            extension = "jpg";
            return std::string(
                "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    }
}

void EnsureDirectory(const std::string& dir) {
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + dir);
}

void Count(CorpusStats& stats, const Image& image) {
    ++stats.Files;
    stats.Bytes += image.Bytes.size();
    stats.Progressive += image.Progressive;
    stats.WithExif += image.Exif;
}

}  // namespace

CorpusStats WriteCheckCorpus(const std::string& dir, size_t files, uint64_t seed) {
    EnsureDirectory(dir);
    std::mt19937_64 rng(seed);
    const auto images = MakeImages(rng, std::min(files, DistinctImages));
    const size_t notJpeg = std::max<size_t>(1, files / 2000);

    // The odd files land at seeded places, not at the end.
    std::vector<size_t> order(files);
    for (size_t i = 0; i < files; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);

    CorpusStats stats;
    for (size_t i = 0; i < files; ++i) {
        const size_t index = order[i];
        if (i < notJpeg) {
            std::string extension;
            const std::string bytes = NotJpegBytes(i, extension);
            std::string name = PhotoName(rng, index);
            name.replace(name.size() - 3, 3, extension);
            WriteWhole(dir + "/" + name, bytes);
            ++stats.Files;
            ++stats.NotJpeg;
            stats.Bytes += bytes.size();
            continue;
        }
        const Image& image = images[rng() % images.size()];
        WriteWhole(dir + "/" + PhotoName(rng, index), image.Bytes);
        Count(stats, image);
    }
    WriteWhole(dir + "/Thumbs.db", std::string(4096, '\0'));
    return stats;
}

CorpusStats WritePackCorpus(const std::string& dir, uint64_t bytes, uint64_t seed) {
    EnsureDirectory(dir);
    std::mt19937_64 rng(seed);
    const auto images = MakeImages(rng, DistinctImages);
    CorpusStats stats;
    for (size_t index = 0; stats.Bytes < bytes; ++index) {
        const Image& image = images[rng() % images.size()];
        WriteWhole(dir + "/" + PhotoName(rng, index), image.Bytes);
        Count(stats, image);
    }
    return stats;
}

CorpusStats WritePhotoCorpus(const std::string& dir, size_t files, uint64_t bytes, uint64_t seed) {
    if (files == 0) throw std::runtime_error("a photo folder needs at least one photo");
    EnsureDirectory(dir);
    std::mt19937_64 rng(seed);
    // Sizes spread evenly around the mean the total asks for, well inside the check's limit.
    const size_t mean = std::max<size_t>(8 * 1024, bytes / files);
    const ByteRange range{mean / 2, std::min<size_t>(mean * 3 / 2, 1000 * 1024)};
    if (range.Min >= range.Max) throw std::runtime_error("too many bytes per photo");
    const auto images = MakeImages(rng, std::min(files, DistinctImages), range);
    CorpusStats stats;
    for (size_t index = 0; index < files; ++index) {
        const Image& image = images[rng() % images.size()];
        WriteWhole(dir + "/" + PhotoName(rng, index), image.Bytes);
        Count(stats, image);
    }
    return stats;
}

}  // namespace qolt::bench
