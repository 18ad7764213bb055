#include "WindowRunLog.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "log/qoltLogger.h"
#include "platform/Path.h"

namespace qolt {
namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && entry->pw_dir[0] == '/') return entry->pw_dir;
    return {};
}

bool IsOwnDirectory(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// The state folder above the log's own: another user's link or folder there
// could move the log wherever they like, so neither is followed.
bool IsOwnStateFolder(const std::string& path) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) return false;
    if (S_ISLNK(link.st_mode) && link.st_uid != geteuid()) return false;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

// Every missing level is made private; levels that exist are left as they are.
bool MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

std::string WindowRunLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const std::string home = Home();
        if (home.empty()) return {};
        base = home + "/.local/state";
    }
    return WithoutTrailingSlashes(base) + "/photopack/qolt.log";
}

bool OpenWindowRunLog(TqoltLogger& log, const std::string& path) {
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == 0 || slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash);
    const std::string state = folder.substr(0, folder.rfind('/'));
    if (!state.empty() && (!MakeDirectories(state) || !IsOwnStateFolder(state))) return false;
    if (!MakeDirectories(folder) || !IsOwnDirectory(folder)) return false;
    if (chmod(folder.c_str(), 0700) != 0) return false;

    // Created here with the narrow mode, so the logger only ever appends to a private file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      fchmod(fd, 0600) == 0;
    close(fd);
    if (!ours) return false;

    log.Config().LogFileName = path;
    return log.Open();
}

}  // namespace qolt
