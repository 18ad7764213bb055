#pragma once

#include <string>

namespace qolt {

// Keeps the archive of an earlier run safe while a new one is made under its name:
// moved aside under one hidden name, in the same folder, that is made from the
// archive's own name, deleted once the new archive has proved good, put back
// otherwise. An object destroyed while the earlier archive is still aside (an
// error escaped) puts it back. A run killed meanwhile leaves the copy under that
// name, where the next run finds it (SettleLeftover).
class EarlierArchive {
  public:
    enum class Found {
        None,        // nothing at the archive path
        MovedAside,  // a file (or link) was there and is now aside
        Directory,   // a directory is there; it is left alone
        CannotMove,  // something is there and could not be moved; see Error()
    };

    // What a killed run had left aside, and what became of it.
    enum class Leftover {
        None,         // nothing aside (or a directory, which is not ours)
        PutBack,      // nothing was under the archive's name: the copy took it
        Replaced,     // an unconfirmed archive was there: the copy replaced it
        CannotSettle  // still aside; see the error
    };
    struct Settlement {
        Leftover What = Leftover::None;
        int Error = 0;  // errno of the failed step
    };

    explicit EarlierArchive(std::string archivePath);
    ~EarlierArchive();
    EarlierArchive(const EarlierArchive&) = delete;
    EarlierArchive& operator=(const EarlierArchive&) = delete;

    // The one name the earlier archive of archivePath is kept under: hidden, beside
    // it, no longer than the longest file name (a long name is shortened and
    // completed by a hash of the whole, so two folders never share it).
    static std::string AsidePathFor(const std::string& archivePath);

    // A copy still aside was the last archive to pass its test; whatever a killed run
    // left under the archive's name never finished its own. So the copy takes the
    // name back, replacing a file there (never a directory).
    [[nodiscard]] static Settlement SettleLeftover(const std::string& archivePath);

    [[nodiscard]] Found MoveAside();
    int Error() const { return LastError; }  // errno of the last failed step
    bool IsAside() const { return Aside; }
    const std::string& AsidePath() const { return AsideName; }

    // The new archive is good: the earlier one goes. False (and still aside) when it cannot.
    [[nodiscard]] bool Discard();
    // The new archive failed: the earlier one takes the archive path again,
    // replacing whatever the run left there. False (and still aside) when it cannot.
    [[nodiscard]] bool Restore();

  private:
    std::string ArchivePath;
    std::string AsideName;
    bool Aside = false;
    int LastError = 0;
};

}  // namespace qolt
