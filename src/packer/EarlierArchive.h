#pragma once

#include <string>

namespace qolt {

// Keeps the archive of an earlier run safe while a new one is made under its name:
// moved aside under a short hidden name in the same folder, deleted once the new
// archive has proved good, put back otherwise. An object destroyed while the
// earlier archive is still aside (an error escaped) puts it back.
class EarlierArchive {
  public:
    enum class Found {
        None,        // nothing at the archive path
        MovedAside,  // a file (or link) was there and is now aside
        Directory,   // a directory is there; it is left alone
        CannotMove,  // something is there and could not be moved; see Error()
    };

    explicit EarlierArchive(std::string archivePath);
    ~EarlierArchive();
    EarlierArchive(const EarlierArchive&) = delete;
    EarlierArchive& operator=(const EarlierArchive&) = delete;

    [[nodiscard]] Found MoveAside();
    int Error() const { return LastError; }  // errno of the last failed step
    bool IsAside() const { return !AsideName.empty(); }
    const std::string& AsidePath() const { return AsideName; }

    // The new archive is good: the earlier one goes. False (and still aside) when it cannot.
    [[nodiscard]] bool Discard();
    // The new archive failed: the earlier one takes the archive path again,
    // replacing whatever the run left there. False (and still aside) when it cannot.
    [[nodiscard]] bool Restore();

  private:
    std::string ArchivePath;
    std::string AsideName;
    int LastError = 0;
};

}  // namespace qolt
