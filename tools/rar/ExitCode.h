#pragma once

namespace qolt {

// The exit values the RAR console tools document; every non-zero value is a failure.
enum class ExitCode : int {
    Ok = 0,
    Warning = 1,
    Fatal = 2,
    Checksum = 3,
    Write = 5,
    Open = 6,
    CommandLine = 7,
    Create = 9,
    NoFiles = 10,
    BadPassword = 11,
};

// Keeps the first real error of a run; a warning only stands when nothing worse happened.
[[nodiscard]] inline ExitCode Combine(ExitCode sofar, ExitCode next) {
    if (next == ExitCode::Ok) return sofar;
    if (sofar == ExitCode::Ok || sofar == ExitCode::Warning) return next;
    return sofar;
}

}  // namespace qolt
