/*
 * Expands a format string against a list of typed arguments in one pass from left to right. Each
 * directive takes the next argument, checks that its kind fits the letter, renders it and pads it
 * to the width. The LogArg constructors settle kind and integer width from the caller's type, and
 * the rendering relies on both. A mismatch throws LogFormatError, so no half-built line is
 * returned.
 */
#include "LogFormat.h"

#include <cstdint>

namespace qolt {

// The text is copied, so the argument may outlive its source.
LogArg::LogArg(std::string_view text) : ArgKind(Kind::Text), TextValue(text) {}
LogArg::LogArg(const std::string& text) : ArgKind(Kind::Text), TextValue(text) {}
// A null pointer becomes empty text, since a std::string must not be built from null.
LogArg::LogArg(const char* text) : ArgKind(Kind::Text), TextValue(text ? text : "") {}
LogArg::LogArg(int value) : ArgKind(Kind::Signed), SignedValue(value) {}
// long has 4 bytes on Windows and 8 on 64-bit Linux, so its width is asked of the compiler.
LogArg::LogArg(long value)
    : ArgKind(Kind::Signed), SignedValue(value), WideValue(sizeof(long) > 4) {}
LogArg::LogArg(long long value) : ArgKind(Kind::Signed), SignedValue(value), WideValue(true) {}
LogArg::LogArg(unsigned value) : ArgKind(Kind::Unsigned), UnsignedValue(value) {}
LogArg::LogArg(unsigned long value)
    : ArgKind(Kind::Unsigned), UnsignedValue(value), WideValue(sizeof(long) > 4) {}
LogArg::LogArg(unsigned long long value)
    : ArgKind(Kind::Unsigned), UnsignedValue(value), WideValue(true) {}

namespace {

// Large enough for any sensible column, small enough that a typo cannot exhaust memory.
constexpr size_t MaxWidth = 100000;

[[noreturn]] void Fail(std::string_view format, std::string_view why) {
    throw LogFormatError("Format '" + std::string(format) + "' " + std::string(why));
}

// The sign goes on after the zeros and does not count towards the precision: -5 with precision 3
// gives "-005".
std::string Decimal(const LogArg& arg, size_t precision) {
    bool negative = false;
    unsigned long long magnitude;
    if (arg.GetKind() == LogArg::Kind::Signed) {
        const long long v = arg.Signed();
        negative = v < 0;
        // Negate in unsigned arithmetic so that the smallest value survives.
        magnitude = negative ? 0ULL - static_cast<unsigned long long>(v)
                             : static_cast<unsigned long long>(v);
    } else {
        magnitude = arg.Unsigned();
    }
    std::string digits = std::to_string(magnitude);
    if (digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string Hex(const LogArg& arg, size_t precision) {
    unsigned long long value;
    if (arg.GetKind() == LogArg::Kind::Signed) {
        // Narrowed first, as the stored value was sign-extended: an int of -1 gives FFFFFFFF, a
        // long long of -1 sixteen Fs.
        value = arg.Wide() ? static_cast<unsigned long long>(arg.Signed())
                           : static_cast<uint32_t>(static_cast<int32_t>(arg.Signed()));
    } else {
        value = arg.Unsigned();
    }
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    // Runs at least once, so that 0 gives "0" and not an empty string.
    do {
        out.insert(out.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (out.size() < precision) out.insert(0, precision - out.size(), '0');
    return out;
}

// Reads a run of decimal digits at pos; none gives 0.
bool ReadNumber(std::string_view format, size_t& pos, size_t& number) {
    number = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        number = number * 10 + static_cast<size_t>(format[pos] - '0');
        // Tested after every digit, so number stays far below overflow however long the run is.
        if (number > MaxWidth) return false;
        ++pos;
    }
    return true;
}

}  // namespace

std::string FormatLogMessage(std::string_view format, const LogArgs& args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    size_t next = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        const size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            out.append(format.substr(pos));
            break;
        }
        out.append(format.substr(pos, percent - pos));
        pos = percent + 1;
        // Only a second percent sign directly after the first is a literal; "%-%" fails as an
        // unknown directive.
        if (pos < format.size() && format[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }
        const bool left = pos < format.size() && format[pos] == '-';
        if (left) ++pos;
        size_t width = 0;
        size_t precision = 0;
        // Tells "%.s", which cuts the text to nothing, from "%s", which does not cut.
        bool hasPrecision = false;
        if (!ReadNumber(format, pos, width)) Fail(format, "has a width out of range");
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            hasPrecision = true;
            if (!ReadNumber(format, pos, precision)) Fail(format, "has a precision out of range");
        }
        if (pos >= format.size()) Fail(format, "ends inside a directive");
        const char type = format[pos++];
        if (type != 's' && type != 'S' && type != 'd' && type != 'D' && type != 'x' && type != 'X')
            Fail(format, "has an unknown directive");
        if (next >= args.size()) Fail(format, "has no argument for a directive");
        const LogArg& arg = args[next++];
        std::string field;
        if (type == 's' || type == 'S') {
            if (arg.GetKind() != LogArg::Kind::Text)
                Fail(format, "invalid or incompatible with argument");
            field = arg.Text();
            // The precision counts bytes. Cutting 61 C3 A9 to 2 would split the last character:
            // index 2 holds a continuation byte, so end steps back to 1 and only 61 stays.
            if (hasPrecision && field.size() > precision) {
                // Never half a UTF-8 character: the cut steps back to where one starts.
                size_t end = precision;
                while (end > 0 && (static_cast<unsigned char>(field[end]) & 0xC0) == 0x80) --end;
                field.resize(end);
            }
        } else {
            if (arg.GetKind() == LogArg::Kind::Text)
                Fail(format, "invalid or incompatible with argument");
            field = (type == 'd' || type == 'D') ? Decimal(arg, precision) : Hex(arg, precision);
        }
        // The width is a minimum in bytes and never cuts; it comes after the precision, so 7 under
        // "%5.3d" gives two spaces and "007".
        if (field.size() < width) {
            if (left)
                field.append(width - field.size(), ' ');
            else
                field.insert(0, width - field.size(), ' ');
        }
        out += field;
    }
    // Checked only here, as the number of directives is not known before the end.
    if (next != args.size()) Fail(format, "leaves arguments unused");
    return out;
}

}  // namespace qolt
