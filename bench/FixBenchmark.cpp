// bench-fix [PHOTOS] [WORK_DIR]: corrected copies of a folder of bad photos on
// all cores, timed on a warm page cache. The folder (PHOTOS, default 3000) is
// made first: phone photos (12 MP, EXIF-turned), too wide and too tall JPEGs,
// progressive ones, PNGs under a .jpg name, and a tenth that already pass.
// Baselines from the same run: the same fix on one worker over a tenth of the
// photos, and a plain read-and-write copy of the whole folder.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips8>

#include "SyntheticJpeg.h"
#include "check/ScanFolder.h"
#include "fix/FixPhotos.h"
#include "run-model/CheckSession.h"

namespace {

namespace fs = std::filesystem;
using qolt::bench::MakeSyntheticJpeg;
using qolt::bench::SyntheticJpegSpec;

// One sort of photo in the test folder. MakeFolder turns Share into a file count and calls Make
// for the file's complete bytes; Extension is chosen apart from the content, so the two may
// disagree.
struct Kind {
    const char* Label;
    int Share;  // in tenths of the folder
    std::function<std::string(uint64_t seed)> Make;
    const char* Extension;
};

// Re-encodes the picture with an orientation tag and leaves the pixels as they were, so a reader
// has to apply the turn itself. The image is copied to memory first because changing metadata
// needs an image that is not shared.
std::string WithOrientation(const std::string& jpeg, int orientation) {
    vips::VImage image = vips::VImage::new_from_buffer(jpeg, "").copy_memory();
    image.set(VIPS_META_ORIENTATION, orientation);
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", 90));
    std::string out(static_cast<const char*>(buffer), size);
    // libvips allocates the output with GLib, so it is released with g_free, after the string has
    // taken its copy.
    g_free(buffer);
    return out;
}

// libvips may decode lazily from the caller's bytes, so jpeg has to stay alive until
// write_to_buffer is done.
std::string AsPng(const std::string& jpeg) {
    const vips::VImage image = vips::VImage::new_from_buffer(jpeg, "");
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(".png", &buffer, &size);
    std::string out(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return out;
}

// The shares add up to 10. A new kind has to take its share from the others, or the folder grows
// beyond the number of photos asked for.
std::vector<Kind> Kinds() {
    return {
        {"phone 3024x4032 stored turned, EXIF 6", 3,
         [](uint64_t seed) {
             // Stored lying down, 4032 wide and 3024 high. EXIF orientation 6 asks for a quarter
             // turn clockwise, which gives the upright 3024x4032 of the label.
             return WithOrientation(MakeSyntheticJpeg({.Width = 4032,
                                                       .Height = 3024,
                                                       .Quality = 90,
                                                       .NoiseAmplitude = 10,
                                                       .Seed = seed}),
                                    6);
         },
         "jpg"},
        {"too wide 480x640", 2,
         [](uint64_t seed) {
             // 480/640 is 0.75, wider than the 0.688 of 390x567.
             return MakeSyntheticJpeg({.Width = 480, .Height = 640, .Seed = seed});
         },
         "jpg"},
        {"too tall 780x1300, progressive", 1,
         [](uint64_t seed) {
             // 780/1300 is 0.6, narrower than the 0.688 of 390x567.
             return MakeSyntheticJpeg(
                 {.Width = 780, .Height = 1300, .Progressive = true, .Seed = seed});
         },
         "jpg"},
        {"oversized 1600x2300 (in the band, > 1 MB)", 1,
         [](uint64_t seed) {
             // 1600/2300 is about 0.696, close to 390x567, so the shape is fine. High quality and
             // strong noise compress badly and drive the file size up.
             return MakeSyntheticJpeg({.Width = 1600,
                                       .Height = 2300,
                                       .Quality = 97,
                                       .NoiseAmplitude = 40,
                                       .Seed = seed});
         },
         "jpg"},
        {"PNG 600x800 named .jpg", 1,
         [](uint64_t seed) {
             return AsPng(MakeSyntheticJpeg({.Width = 600, .Height = 800, .Seed = seed}));
         },
         "jpg"},
        {"scanner PNG 900x1300", 1,
         [](uint64_t seed) {
             return AsPng(MakeSyntheticJpeg({.Width = 900, .Height = 1300, .Seed = seed}));
         },
         "png"},
        {"already good 390x567", 1, [](uint64_t seed) { return MakeSyntheticJpeg({.Seed = seed}); },
         "jpg"},
    };
}

void WriteWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers the open as well: writing to a stream that never opened leaves it in the
    // failed state.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A few distinct pictures per kind, each written under many candidate numbers.
uint64_t MakeFolder(const std::string& dir, size_t photos) {
    fs::create_directories(dir);
    constexpr size_t Variants = 6;
    uint64_t bytes = 0;
    size_t index = 0;
    for (const Kind& kind : Kinds()) {
        // Integer division rounds down: 3000 photos give 900 for a share of 3, while 25 photos
        // give 7, 5 and five times 2, 22 in all. Later figures therefore use the number of photos
        // the fix reports.
        const size_t count = photos * kind.Share / 10;
        std::vector<std::string> variants;
        // index is the number of files written so far, which moves the seeds on from kind to kind:
        // with 3000 photos the first kind uses 1000 to 1005 and the second 1900 to 1905.
        for (size_t v = 0; v < Variants; ++v) variants.push_back(kind.Make(1000 + v + index));
        // index runs on across the kinds, so no name repeats: the second kind of a 3000-photo
        // folder starts at 2024000900.jpg.
        for (size_t i = 0; i < count; ++i, ++index) {
            char name[64];
            std::snprintf(name, sizeof name, "2024%06zu.%s", index, kind.Extension);
            WriteWhole(dir + "/" + name, variants[i % Variants]);
            bytes += variants[i % Variants].size();
        }
        std::printf("  %4zu  %s (%.0f KB each)\n", count, kind.Label,
                    static_cast<double>(variants[0].size()) / 1024);
    }
    return bytes;
}

// Wall-clock time, from a steady clock so that a change of the system time cannot distort it.
double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets only the folder and the worker count; the rest of the request keeps its defaults, so the
// two timed runs differ in nothing else.
qolt::FixResult Fix(const std::string& dir, unsigned workers) {
    qolt::FixRequest request;
    request.Folder = dir;
    request.Workers = workers;
    return qolt::FixPhotos(request);
}

// The least any fix must do: read every photo and write it somewhere new.
void CopyFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        WriteWhole(to + "/" + entry.path().filename().string(), bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede MakeFolder, which already encodes pictures through libvips.
    if (VIPS_INIT(argv[0]) != 0) return 1;
    const size_t photos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 3000;
    std::string work = argc > 2 ? argv[2] : "";
    const bool ownWork = work.empty();
    if (ownWork) {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string. Only a directory
        // made here is removed at the end; one given on the command line is left alone.
        std::string pattern = (fs::temp_directory_path() / "photopack-bench-fix.XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        work = pattern;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    try {
        const std::string folder = work + "/照片";
        const std::string tenth = work + "/tenth";
        std::printf("bench-fix: making %zu photos in %s\n", photos, folder.c_str());
        const uint64_t bytes = MakeFolder(folder, photos);
        fs::create_directories(tenth);
        size_t taken = 0;
        // Takes the entries listed at places 0, 10, 20 and so on: 300 of 3000. Listing order is
        // unspecified, so the mix of kinds is only roughly that of the whole folder.
        for (const auto& entry : fs::directory_iterator(folder))
            if (taken++ % 10 == 0) fs::copy_file(entry.path(), tenth / entry.path().filename());

        const double copy = Seconds([&] { CopyFolder(folder, work + "/copy"); });
        qolt::FixResult all;
        // Zero workers stands for all cores, the run the goal is judged by.
        const double fixAll = Seconds([&] { all = Fix(folder, 0); });
        qolt::FixResult one;
        const double fixTenthOne = Seconds([&] { one = Fix(tenth, 1); });

        qolt::CheckSession check;
        // Puts the corrected copies through the folder check, outside the timed part, so the
        // report shows whether they pass as well as how fast they were made.
        qolt::ScanFolder(check, all.OutputFolder);
        const size_t total = all.Photos.size();
        std::printf("\nfolder: %zu photos, %.0f MiB; %u cores\n", total,
                    static_cast<double>(bytes) / (1024 * 1024), cores);
        std::printf(
            "fixed %zu, copied %zu, not fixed %zu; the new folder checks %d failed, %d "
            "warned, %d passed\n",
            all.Count(qolt::FixOutcome::Fixed), all.Count(qolt::FixOutcome::Copied),
            all.Count(qolt::FixOutcome::NotFixed), check.FailCount, check.WarnCount,
            check.PassCount);
        std::printf("fix, all cores:          %7.2f s  (%.0f photos/s)\n", fixAll,
                    static_cast<double>(total) / fixAll);
        std::printf("fix, one worker, a tenth: %6.2f s  (%.1f ms a photo)\n", fixTenthOne,
                    1000 * fixTenthOne / static_cast<double>(one.Photos.size()));
        // Scales the single worker's time to the whole folder: 300 photos in 30 s become 300 s for
        // 3000, and against 20 s on all cores that is a speed-up of 15.
        const double oneWorkerAll =
            fixTenthOne * static_cast<double>(total) / static_cast<double>(one.Photos.size());
        std::printf("speed-up over one worker: %.1f x\n", oneWorkerAll / fixAll);
        std::printf("plain copy of the folder: %6.2f s  (fix / copy = %.1f x)\n", copy,
                    fixAll / copy);
        // The line is drawn at 30 s whatever the number of photos. The verdict is only printed;
        // the exit code stays 0 either way.
        std::printf("goal: %zu photos fixed in well under a minute: %.1f s, %s\n", total, fixAll,
                    fixAll < 30 ? "met" : "NOT met");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-fix: %s\n", error.what());
        // After an error the temporary directory goes even when BENCH_KEEP is set.
        if (ownWork) fs::remove_all(work);
        return 1;
    }
    // Any value of BENCH_KEEP keeps the folder, an empty one too, since only its presence is
    // tested.
    if (ownWork && std::getenv("BENCH_KEEP") == nullptr) fs::remove_all(work);
    return 0;
}
