/*
 * Turns the words of an "a" command into a RarCommandLine. SplitArguments walks the words and
 * calls the lambda for each switch, which fills the matching fields; the words left over are then
 * read by position as command, archive and paths. The first error ends the parse with its text in
 * error, and out may then be partly filled, so callers must not use it.
 */
#include "RarCommandLine.h"

#include "SwitchText.h"

namespace qolt {
namespace {

// Only checks the value; the number itself is dropped, and the caller keeps the switch text as
// given.
bool ParseRecovery(const std::string& value, std::string& error) {
    // -rr, -rr<N>, -rr<N>p, -rr<N>%: N from 1 to 100 percent.
    if (value.empty()) return true;
    std::string digits = value;
    const char last = digits.back();
    // One unit sign is taken off at most: "5%" leaves "5", but "5pp" leaves "5p" and fails the
    // digit test.
    if (last == 'p' || last == 'P' || last == '%') digits.pop_back();
    // The limit of three digits also keeps std::stoi from throwing on a number too large for int.
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        error = "Bad recovery record size: -rr" + value;
        return false;
    }
    const int n = std::stoi(digits);
    if (n < 1 || n > 100) {
        error = "Bad recovery record size: -rr" + value;
        return false;
    }
    return true;
}

}  // namespace

bool ArchiverPasswordFits(const SecretText& password, std::string& error) {
    if (password.Size() <= 127) return true;
    error = "The password is longer than 127 characters";
    return false;
}

bool ParseRarCommandLine(const std::vector<std::string>& args, RarCommandLine& out,
                         std::string& error) {
    out = RarCommandLine{};
    std::vector<std::string> plain;
    const bool parsed = SplitArguments(args, plain, error, [&](const std::string& arg) {
        std::string value;
        if (PasswordSwitch(arg, out.Password, out.AskPassword)) {
            if (!ArchiverPasswordFits(out.Password, error)) return false;
            // Set anew by each password switch, like the password itself, so the last one wins:
            // -hpabc followed by -pxyz leaves the headers unencrypted.
            out.EncryptHeaders = LowerAscii(arg.substr(0, 3)) == "-hp";
        } else if (SwitchValue(arg, "-rr", value)) {
            if (!ParseRecovery(value, error)) return false;
            out.RecoveryRecord = true;
            out.RecoverySwitch = arg;
        } else if (SwitchValue(arg, "-m", value)) {
            if (value.size() != 1 || value[0] < '0' || value[0] > '5') {
                error = "Unknown switch: " + arg;
                return false;
            }
            // The check above left one character from '0' to '5', so "-m3" gives 3.
            out.Level = value[0] - '0';
            out.LevelGiven = true;
        } else if (LowerAscii(arg) == "-ep") {
            out.Names = NameMode::NoPath;
        } else if (LowerAscii(arg) == "-ep1") {
            out.Names = NameMode::NoBaseFolder;
        } else if (LowerAscii(arg) == "-r") {
            out.Recurse = true;
        } else {
            error = "Unknown switch: " + arg;
            return false;
        }
        return true;
    });
    if (!parsed) return false;
    // SplitArguments fails when there are no words, so plain[0] exists.
    if (LowerAscii(plain[0]) != "a") {
        error = "Unknown command: " + plain[0] + " (only \"a\" is supported)";
        return false;
    }
    if (plain.size() < 2) {
        error = "No archive name given";
        return false;
    }
    out.Archive = plain[1];
    // At least two words are present here, so begin() + 2 is valid; with exactly two, Paths comes
    // out empty.
    out.Paths.assign(plain.begin() + 2, plain.end());
    if (out.Paths.empty()) {
        error = "No files to add given";
        return false;
    }
    return true;
}

}  // namespace qolt
