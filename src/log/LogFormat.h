#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qolt {

// One argument of a log message: text or an integer. Integers remember whether
// they came from a 32-bit or a 64-bit type, so that "%x" of a negative value
// shows the two's complement of its own width.
class LogArg {
  public:
    LogArg(std::string_view text);
    LogArg(const std::string& text);
    LogArg(const char* text);
    LogArg(int value);
    LogArg(long value);
    LogArg(long long value);
    LogArg(unsigned value);
    LogArg(unsigned long value);
    LogArg(unsigned long long value);
    // A bool or a null pointer is almost always a caller's slip.
    LogArg(bool) = delete;
    LogArg(std::nullptr_t) = delete;

    enum class Kind { Text, Signed, Unsigned };
    Kind GetKind() const { return ArgKind; }
    const std::string& Text() const { return TextValue; }
    long long Signed() const { return SignedValue; }
    unsigned long long Unsigned() const { return UnsignedValue; }
    bool Wide() const { return WideValue; }

  private:
    Kind ArgKind;
    std::string TextValue;
    long long SignedValue = 0;
    unsigned long long UnsignedValue = 0;
    bool WideValue = false;
};

using LogArgs = std::vector<LogArg>;

// Raised when a format does not fit its arguments.
class LogFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Applies a format of "%[-][width][.precision]type" directives and "%%" to the
// arguments in order. Types: "s" text, "d" decimal integer, "x" upper-case
// hexadecimal; a precision pads numbers with zeros (never cuts them) and cuts
// text. Throws LogFormatError for a missing or surplus argument, a directive
// given the wrong kind of argument, or a directive it does not know.
std::string FormatLogMessage(std::string_view format, const LogArgs& args);

}  // namespace qolt
