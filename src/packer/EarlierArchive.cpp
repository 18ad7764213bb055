#include "EarlierArchive.h"

#include <cerrno>
#include <random>
#include <utility>

#include "platform/Path.h"
#include "platform/PathStatus.h"
#include "platform/RenameNoReplace.h"

namespace qolt {

namespace {

// Short, so that it fits wherever the archive's own name fits.
std::string AsideCandidate(const std::string& archivePath, std::mt19937& random) {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ExtractFileDir(archivePath) + ".uif-earlier-";
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    for (int i = 0; i < 6; ++i) name += Letters[pick(random)];
    return name;
}

}  // namespace

EarlierArchive::EarlierArchive(std::string archivePath) : ArchivePath(std::move(archivePath)) {}

EarlierArchive::~EarlierArchive() {
    // Nobody is left to tell of a failure; the earlier archive then keeps its aside name.
    if (IsAside()) static_cast<void>(Restore());
}

EarlierArchive::Found EarlierArchive::MoveAside() {
    const auto status = StatusOfPath(ArchivePath, false);
    if (!status) {
        if (errno == ENOENT) return Found::None;
        LastError = errno;
        return Found::CannotMove;
    }
    if (status->Kind == FileKind::Directory) return Found::Directory;
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = AsideCandidate(ArchivePath, random);
        const int error = RenameNoReplace(ArchivePath, candidate);
        if (error == 0) {
            AsideName = candidate;
            return Found::MovedAside;
        }
        if (error != EEXIST) {
            LastError = error;
            return Found::CannotMove;
        }
    }
    LastError = EEXIST;
    return Found::CannotMove;
}

bool EarlierArchive::Discard() {
    if (!IsAside()) return true;
    if (!RemoveFile(AsideName) && errno != ENOENT) {
        LastError = errno;
        return false;
    }
    AsideName.clear();
    return true;
}

bool EarlierArchive::Restore() {
    if (!IsAside()) return true;
    // rename replaces a file the run left in one step, so the name is never empty.
    if (!MoveReplacing(AsideName, ArchivePath)) {
        LastError = errno;
        return false;
    }
    AsideName.clear();
    return true;
}

}  // namespace qolt
