/*
 * Creates an archive's folders and files beneath one opened destination folder. Open sets Root,
 * and ParentOf walks from there one part at a time, so later steps work on folder handles instead
 * of full paths. BeginFile hands the folder, final name and an open file to a PendingFile; the
 * caller writes through its descriptor and then calls Commit, which makes the name visible.
 * TempName links the two halves: empty means the file has no name yet, otherwise it is the hidden
 * entry to rename or remove.
 */
#include "ExtractTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "UnnamedFile.h"
#include "platform/RenameNoReplace.h"

namespace qolt {

PendingFile::~PendingFile() {
    Abandon();
}

void PendingFile::Abandon() {
    // What was written is being thrown away, and the folder was only read.
    static_cast<void>(File.Close());
    if (!TempName.empty()) unlinkat(Dir.Get(), TempName.c_str(), 0);
    TempName.clear();
    static_cast<void>(Dir.Close());
}

PendingFile::Placed PendingFile::Commit(bool hasMtime, uint32_t mtime) {
    if (!File.IsOpen()) {
        errno = EBADF;
        return Placed::CreateFailed;
    }
    // Access and modification time are both set before the file is placed, so it doesn't appear
    // under its name with the extraction time.
    if (hasMtime) {
        const struct timespec times[2] = {{static_cast<time_t>(mtime), 0},
                                          {static_cast<time_t>(mtime), 0}};
        futimens(File.Get(), times);
    }
    bool placed = false;
    // Three routes. An unnamed file that must not replace anything is linked straight to Name.
    // With Replace it first gets a hidden name, since a link cannot take over an existing entry
    // but a rename can. A file that began with a hidden name is just renamed.
    if (TempName.empty() && !Replace) {
        placed = LinkUnnamed(File.Get(), Dir.Get(), Name);
    } else if (TempName.empty() && !LinkUnnamedHidden(File.Get(), Dir.Get(), "unrar", TempName)) {
        return Placed::CreateFailed;
    } else {
        placed = Replace ? renameat(Dir.Get(), TempName.c_str(), Dir.Get(), Name.c_str()) == 0
                         : RenameNoReplaceAt(Dir.Get(), TempName, Name) == 0;
        // The hidden entry is gone after the rename; clearing its name keeps Abandon from trying
        // to unlink it.
        if (placed) TempName.clear();
    }
    if (!placed) return errno == EEXIST ? Placed::NameTaken : Placed::CreateFailed;
    const bool closed = File.Close();
    // Saved because the calls in Abandon may change errno before the caller reads it.
    const int err = errno;
    Abandon();
    errno = err;
    return closed ? Placed::Yes : Placed::WriteFailed;
}

ExtractTarget::~ExtractTarget() = default;

// POSIX takes any other bytes in a name; NAME_MAX is checked on the way down.
bool ExtractTarget::SafePart(const std::string&) {
    return true;
}

bool ExtractTarget::Open(const std::string& destination, bool overwrite) {
    Overwrite = overwrite;
    std::string dir = destination.empty() ? "." : destination;
    // Make every missing parent of the destination itself.
    for (size_t i = 1; i <= dir.size(); ++i) {
        // Works through the prefixes: "a/b/c" makes "a", "a/b" and "a/b/c". Starting at 1 keeps a
        // leading "/" from giving an empty path.
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                Error = "Cannot create folder " + part + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    Root = OwnedFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!Root.IsOpen()) {
        Error = "Cannot open folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

OwnedFd ExtractTarget::ParentOf(const std::string& name, std::string& last) {
    std::vector<std::string> parts;
    if (!CheckedParts(name, parts)) return {};
    for (const std::string& part : parts)
        if (part.size() > NAME_MAX) {
            Error = "Name too long, refused: " + name;
            return {};
        }
    last = parts.back();
    parts.pop_back();
    // Walks on a duplicate, so Root stays open for the next entry. For "a/b/c.txt" it enters a,
    // then b, and leaves "c.txt" in last.
    OwnedFd dir(dup(Root.Get()));
    for (const std::string& part : parts) {
        if (mkdirat(dir.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
            Error = "Cannot create folder " + part + ": " + std::strerror(errno);
            return {};
        }
        // mkdirat also reports EEXIST for a file or link; opening with O_DIRECTORY and O_NOFOLLOW
        // turns both down.
        OwnedFd next(
            openat(dir.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            Error = "Cannot enter folder " + part + ": " + std::strerror(errno);
            return {};
        }
        dir = std::move(next);
    }
    return dir;
}

bool ExtractTarget::MakeDirectory(const std::string& name) {
    std::string last;
    const OwnedFd dir = ParentOf(name, last);
    if (!dir.IsOpen()) return false;
    bool ok = mkdirat(dir.Get(), last.c_str(), 0777) == 0 || errno == EEXIST;
    if (!ok) Error = "Cannot create folder " + name + ": " + std::strerror(errno);
    struct stat st;
    // EEXIST doesn't say what exists, so the entry itself is examined; a link to a folder is not
    // accepted.
    if (ok &&
        (fstatat(dir.Get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))) {
        Error = "Not a folder: " + name;
        ok = false;
    }
    return ok;
}

ExtractTarget::Start ExtractTarget::BeginFile(const std::string& name, PendingFile& file) {
    file.Abandon();
    std::string last;
    OwnedFd dir = ParentOf(name, last);
    if (!dir.IsOpen()) return Start::Failed;
    struct stat st;
    // An early answer before any data is written; without Overwrite, a name taken after this is
    // reported by Commit as NameTaken.
    if (fstatat(dir.Get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!Overwrite) return Start::Exists;
        if (S_ISDIR(st.st_mode)) {
            Error = "Cannot create " + name + ": a folder of that name exists";
            return Start::Failed;
        }
    }
    file.Dir = std::move(dir);
    file.Name = last;
    file.Replace = Overwrite;
    if (UnnamedAllowed) file.File = OwnedFd(OpenUnnamed(file.Dir.Get(), 0666));
    // Reached with no file open when unnamed files are disallowed or OpenUnnamed failed; the
    // hidden name is then recorded in TempName.
    if (!file.File.IsOpen())
        file.File = OwnedFd(OpenHidden(file.Dir.Get(), "unrar", 0666, file.TempName));
    if (!file.File.IsOpen()) {
        Error = "Cannot create " + name + ": " + std::strerror(errno);
        file.Abandon();
        return Start::Failed;
    }
    return Start::Ready;
}

}  // namespace qolt
