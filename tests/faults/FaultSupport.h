#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qolt::test {

// Ends the process (a test failure, never a hang) if the scope outlives its
// bound; the scans and packs under test block on nothing by design.
class Watchdog {
  public:
    explicit Watchdog(unsigned seconds);
    ~Watchdog();
};

// A tmpfs of the given size mounted on dir, in a mount namespace of this
// process's own so that nothing leaks into the machine's. None when the
// machine does not let us mount (not root, or a container without the right).
class ScopedTmpfs {
  public:
    static std::optional<std::string> WhyUnavailable();
    ScopedTmpfs(const std::filesystem::path& dir, const std::string& size);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return IsMounted; }
    const std::string& Error() const { return ErrorText; }
    // Remounts read-only; false with Error() set when refused.
    bool MakeReadOnly();

  private:
    std::filesystem::path Dir;
    bool IsMounted = false;
    std::string ErrorText;
};

// A program directory whose bin/ links to the real rar and unrar of this build.
std::filesystem::path MakeProgramDir(const std::filesystem::path& root);

// Every file and directory under root (links not followed), with what it holds:
// the bytes of a file, the target of a link, "" for a directory.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

// The names stored in an archive, read with our reader; none when it cannot be read.
std::optional<std::multimap<std::string, std::string>> ArchiveEntries(
    const std::filesystem::path& archive, const std::string& password);

inline constexpr char TestPassword[] = "k3v9q2m8x4w7z1p6r5t0ab";

}  // namespace qolt::test
