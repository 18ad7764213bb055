#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qolt {

enum class CheckVerdict : uint8_t { Passed, Warned, Failed };

// The first rule a file breaks, in the order the checks run.
enum class CheckReason : uint8_t {
    None,           // it passed
    WrongType,      // no JPG or JPEG extension
    Unrecognised,   // no readable JPEG header with a width, or it changed while read
    TooLarge,       // more than 1048576 bytes
    Incomplete,     // its JPEG stream ends before its end-of-image marker
    OffProportion,  // outside the 390:567 band: a warning only
};

// Failed for a broken rule, Warned for the proportion, Passed for none.
CheckVerdict VerdictOf(CheckReason reason);

// The check's word on one file and what it measured to reach it.
struct CheckEntry {
    std::string Name;  // the file's name in its folder, bytes as listed
    CheckVerdict Verdict = CheckVerdict::Passed;
    CheckReason Reason = CheckReason::None;
    std::optional<uint64_t> Size;    // bytes, as the check found them; none when not looked at
    uint32_t Width = 0, Height = 0;  // the frame header's; 0 when none was read
    friend bool operator==(const CheckEntry&, const CheckEntry&) = default;
};

}  // namespace qolt
