#include "EarlierArchive.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/Path.h"
#include "platform/PathStatus.h"
#include "platform/RenameNoReplace.h"

namespace qolt {

namespace {

// The longest file name most file systems take, in bytes.
constexpr size_t LongestName = 255;
constexpr std::string_view AsidePrefix = ".";
constexpr std::string_view AsideSuffix = "-earlier";

uint32_t NameHash(std::string_view text) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// At most limit bytes of text, never ending inside a UTF-8 character.
std::string_view WholeCharacters(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

EarlierArchive::EarlierArchive(std::string archivePath) : ArchivePath(std::move(archivePath)) {}

EarlierArchive::~EarlierArchive() {
    // Nobody is left to tell of a failure; the earlier archive then stays aside,
    // where the next run finds it.
    if (IsAside()) static_cast<void>(Restore());
}

std::string EarlierArchive::AsidePathFor(const std::string& archivePath) {
    const std::string name = ExtractFileName(archivePath);
    const size_t room = LongestName - AsidePrefix.size() - AsideSuffix.size();
    std::string kept(name);
    if (name.size() > room) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(NameHash(name)));
        kept = std::string(WholeCharacters(name, room - 9)) + hash;
    }
    return ExtractFileDir(archivePath) + std::string(AsidePrefix) + kept + std::string(AsideSuffix);
}

EarlierArchive::Settlement EarlierArchive::SettleLeftover(const std::string& archivePath) {
    const std::string aside = AsidePathFor(archivePath);
    const auto asideStatus = StatusOfPath(aside, false);
    if (!asideStatus) {
        if (errno == ENOENT) return {};
        return {Leftover::CannotSettle, errno};
    }
    if (asideStatus->Kind == FileKind::Directory) return {};
    const auto status = StatusOfPath(archivePath, false);
    if (!status && errno != ENOENT) return {Leftover::CannotSettle, errno};
    if (!status) {
        const int error = RenameNoReplace(aside, archivePath);
        if (error == 0) return {Leftover::PutBack, 0};
        if (error != EEXIST) return {Leftover::CannotSettle, error};
    } else if (status->Kind == FileKind::Directory) {
        return {Leftover::CannotSettle, EISDIR};
    }
    if (!MoveReplacing(aside, archivePath)) return {Leftover::CannotSettle, errno};
    return {Leftover::Replaced, 0};
}

EarlierArchive::Found EarlierArchive::MoveAside() {
    const auto status = StatusOfPath(ArchivePath, false);
    if (!status) {
        if (errno == ENOENT) return Found::None;
        LastError = errno;
        return Found::CannotMove;
    }
    if (status->Kind == FileKind::Directory) return Found::Directory;
    const std::string aside = AsidePathFor(ArchivePath);
    // Never over another copy: at most one per folder, and none is lost.
    const int error = RenameNoReplace(ArchivePath, aside);
    if (error != 0) {
        LastError = error;
        return Found::CannotMove;
    }
    AsideName = aside;
    Aside = true;
    return Found::MovedAside;
}

bool EarlierArchive::Discard() {
    if (!IsAside()) return true;
    if (!RemoveFile(AsideName) && errno != ENOENT) {
        LastError = errno;
        return false;
    }
    Aside = false;
    return true;
}

bool EarlierArchive::Restore() {
    if (!IsAside()) return true;
    // rename replaces a file the run left in one step, so the name is never empty.
    if (!MoveReplacing(AsideName, ArchivePath)) {
        LastError = errno;
        return false;
    }
    Aside = false;
    return true;
}

}  // namespace qolt
