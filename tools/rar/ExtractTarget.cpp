#include "ExtractTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qolt {
namespace {

std::vector<std::string> Split(const std::string& name) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= name.size()) {
        size_t slash = name.find('/', i);
        if (slash == std::string::npos) slash = name.size();
        parts.push_back(name.substr(i, slash - i));
        i = slash + 1;
    }
    return parts;
}

}  // namespace

ExtractTarget::~ExtractTarget() {
    if (Root >= 0) close(Root);
}

bool ExtractTarget::SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    for (const std::string& part : Split(name))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

bool ExtractTarget::Open(const std::string& destination) {
    std::string dir = destination.empty() ? "." : destination;
    // Make every missing parent of the destination itself.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                Error = "Cannot create folder " + part + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    Root = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Root < 0) {
        Error = "Cannot open folder " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int ExtractTarget::ParentOf(const std::string& name, std::string& last) {
    if (!SafeName(name)) {
        Error = "Unsafe name refused: " + name;
        return -1;
    }
    std::vector<std::string> parts = Split(name);
    last = parts.back();
    parts.pop_back();
    int dir = dup(Root);
    for (const std::string& part : parts) {
        if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) {
            Error = "Cannot create folder " + part + ": " + std::strerror(errno);
            close(dir);
            return -1;
        }
        const int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(dir);
        if (next < 0) {
            Error = "Cannot enter folder " + part + ": " + std::strerror(errno);
            return -1;
        }
        dir = next;
    }
    return dir;
}

bool ExtractTarget::MakeDirectory(const std::string& name) {
    std::string last;
    const int dir = ParentOf(name, last);
    if (dir < 0) return false;
    bool ok = mkdirat(dir, last.c_str(), 0777) == 0 || errno == EEXIST;
    if (!ok) Error = "Cannot create folder " + name + ": " + std::strerror(errno);
    struct stat st;
    if (ok && (fstatat(dir, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))) {
        Error = "Not a folder: " + name;
        ok = false;
    }
    close(dir);
    return ok;
}

int ExtractTarget::CreateFile(const std::string& name) {
    std::string last;
    const int dir = ParentOf(name, last);
    if (dir < 0) return -1;
    const int fd = openat(dir, last.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) Error = "Cannot create " + name + ": " + std::strerror(errno);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        Error = "Cannot create " + name + ": not a regular file";
        close(fd);
        close(dir);
        return -1;
    }
    close(dir);
    return fd;
}

void ExtractTarget::Remove(const std::string& name) {
    std::string last;
    const int dir = ParentOf(name, last);
    if (dir < 0) return;
    unlinkat(dir, last.c_str(), 0);
    close(dir);
}

}  // namespace qolt
