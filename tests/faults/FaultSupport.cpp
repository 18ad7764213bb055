/*
 * Helpers the fault tests share: a time limit on the process, small file systems to fill or
 * freeze, a directory of linked tools, and readers that turn a folder or an archive into maps a
 * test can compare. Each tmpfs mount goes through EnterOwnMountNamespace first, so the process
 * leaves the machine's mount table before it mounts. A test asks WhyUnavailable, which tries a
 * real mount, and then builds its own ScopedTmpfs. Mount errors come back as text and an
 * unreadable archive as an empty optional.
 */
#include "FaultSupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "ArchiveInput.h"
#include "Rar5Reader.h"
#include "TempDir.h"

namespace qolt::test {

namespace fs = std::filesystem;

Watchdog::Watchdog(unsigned seconds) {
    // SIGALRM ends the process only under its default action, so a handler or an ignore set
    // earlier is cleared before the timer starts.
    std::signal(SIGALRM, SIG_DFL);
    alarm(seconds);
}

Watchdog::~Watchdog() {
    alarm(0);
}

namespace {

std::optional<std::string> EnterOwnMountNamespace() {
    // Runs once per process; a refusal is remembered too, so later calls give the same answer.
    static const std::optional<std::string> why = []() -> std::optional<std::string> {
        if (geteuid() != 0) return "mounting needs root";
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of our own: ") + std::strerror(errno);
        // The new namespace can still share propagation with the one it was copied from; a tmpfs
        // mounted here could then appear outside.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make mounts private: ") + std::strerror(errno);
        return std::nullopt;
    }();
    return why;
}

}  // namespace

std::optional<std::string> ScopedTmpfs::WhyUnavailable() {
    if (auto why = EnterOwnMountNamespace()) return why;
    TempDir probe;
    ScopedTmpfs trial(probe.Path(), "64k");
    if (!trial.Mounted()) return "cannot mount a tmpfs: " + trial.Error();
    return std::nullopt;
}

ScopedTmpfs::ScopedTmpfs(const fs::path& dir, const std::string& size) : Dir(dir) {
    if (auto why = EnterOwnMountNamespace()) {
        ErrorText = *why;
        return;
    }
    const std::string options = "size=" + size + ",mode=0755";
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        ErrorText = std::strerror(errno);
        return;
    }
    IsMounted = true;
}

ScopedTmpfs::~ScopedTmpfs() {
    if (IsMounted) umount2(Dir.c_str(), MNT_DETACH);
}

bool ScopedTmpfs::MakeReadOnly() {
    if (!IsMounted) return false;
    // A remount replaces the flags, so nosuid and nodev are repeated or they would be dropped.
    if (mount(nullptr, Dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
        ErrorText = std::strerror(errno);
        return false;
    }
    return true;
}

fs::path MakeProgramDir(const fs::path& root) {
    const fs::path dir = root / "prog";
    fs::create_directories(dir / "bin");
    for (const char* tool : {"rar", "unrar"})
        fs::create_symlink(fs::path(QOLT_TOOLS_DIR) / tool, dir / "bin" / tool);
    return dir;
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
        const std::string key = p.lexically_relative(root).string();
        // The link test comes first because is_directory and is_regular_file follow links and
        // would record the target instead.
        if (it->is_symlink())
            out[key] = "-> " + fs::read_symlink(p).string();
        else if (it->is_directory())
            out[key] = "";
        else if (it->is_regular_file())
            out[key] = ReadFile(p);
        else
            out[key] = "(special)";
    }
    return out;
}

std::optional<std::multimap<std::string, std::string>> ArchiveEntries(const fs::path& archive,
                                                                      const std::string& password) {
    FileInput input;
    if (!input.Open(archive.string())) return std::nullopt;
    Rar5Reader reader(input);
    if (reader.Open(password) != ReadResult::Ok) return std::nullopt;
    std::multimap<std::string, std::string> entries;
    ReaderEntry entry;
    for (;;) {
        const ReadResult r = reader.Next(entry);
        if (r == ReadResult::End) return entries;
        if (r != ReadResult::Ok) return std::nullopt;
        std::string bytes;
        if (reader.ReadData([&](const uint8_t* data, size_t size) {
                bytes.append(reinterpret_cast<const char*>(data), size);
                return true;
            }) != ReadResult::Ok)
            return std::nullopt;
        entries.emplace(entry.Name, bytes);
    }
}

}  // namespace qolt::test
