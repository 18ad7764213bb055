// The run log's message formatter on arbitrary formats and arguments, checked
// against the C library's printf for every format it accepts.
//
// Input: the format, then a NUL, then arguments separated by NULs. An argument
// "i<n>" is an int, "l<n>" a long long, "u<n>" an unsigned; anything else
// ("t<text>" by convention) is text.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "log/LogFormat.h"

namespace {

using qolt::LogArg;

// Turns one raw argument into a typed one. The number must take up the whole rest, so "i5x" stays
// text with its prefix kept, as does a lone "i", while "ti5" gives the text i5. Values too big for
// their kind are not refused: strtoll stops at the long long limits and the cast to int keeps the
// low 32 bits, so "i4294967297" becomes 1.
LogArg ParseArg(std::string_view raw) {
    if (raw.size() >= 2 && (raw[0] == 'i' || raw[0] == 'l' || raw[0] == 'u')) {
        // strtoll needs a terminated string, which a string_view does not promise.
        const std::string digits(raw.substr(1));
        char* end = nullptr;
        if (raw[0] == 'u') {
            const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
            if (*end == '\0') return LogArg(static_cast<unsigned>(v));
        } else {
            const long long v = std::strtoll(digits.c_str(), &end, 10);
            if (*end == '\0') return raw[0] == 'i' ? LogArg(static_cast<int>(v)) : LogArg(v);
        }
    }
    return LogArg(raw.size() > 0 && raw[0] == 't' ? raw.substr(1) : raw);
}

// The first call only measures. The extra byte is for the terminator, cut off again at the end.
std::string Printf(const char* directive, auto value) {
    const int n = std::snprintf(nullptr, 0, directive, value);
    if (n < 0) abort();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), directive, value);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Reads decimal digits at i and leaves i after them. No digits count as zero and succeed. Anything
// above 100000 fails, and testing after each digit keeps the number from overflowing.
bool ReadNumber(std::string_view format, size_t& i, size_t& number) {
    number = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        number = number * 10 + static_cast<size_t>(format[i++] - '0');
        if (number > 100000) return false;
    }
    return true;
}

// The expected text, or none when the format must be refused.
std::optional<std::string> Expected(std::string_view format, const qolt::LogArgs& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out += format[i++];
            continue;
        }
        ++i;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // The minus is the only flag known here. A leading zero is just part of the width, so
        // "%05d" pads with blanks.
        const bool left = i < format.size() && format[i] == '-';
        if (left) ++i;
        size_t width = 0;
        size_t precision = 0;
        bool hasPrecision = false;
        if (!ReadNumber(format, i, width)) return std::nullopt;
        if (i < format.size() && format[i] == '.') {
            ++i;
            hasPrecision = true;
            if (!ReadNumber(format, i, precision)) return std::nullopt;
        }
        // Catches a format that ends inside a directive, such as "%", "%-" or "%5.".
        if (i >= format.size()) return std::nullopt;
        const char type = format[i++];
        if (type != 's' && type != 'S' && type != 'd' && type != 'D' && type != 'x' && type != 'X')
            return std::nullopt;
        if (next >= args.size()) return std::nullopt;
        const LogArg& arg = args[next++];
        const bool text = arg.GetKind() == LogArg::Kind::Text;
        std::string directive = left ? "%-" : "%";
        directive += std::to_string(width);
        if (hasPrecision) directive += '.';
        if (hasPrecision && precision > 0) directive += std::to_string(precision);
        if (type == 's' || type == 'S') {
            if (!text) return std::nullopt;
            // Text may hold NULs, which printf would stop at: cut and pad by hand.
            std::string field = arg.Text();
            // Cut before padding: "%5.2s" with abc gives three blanks and ab.
            if (hasPrecision && field.size() > precision) field.resize(precision);
            const std::string pad(field.size() < width ? width - field.size() : 0, ' ');
            out += left ? field + pad : pad + field;
        } else {
            if (text) return std::nullopt;
            const bool hex = type == 'x' || type == 'X';
            // Zero with a zero precision prints no digit in C; the formatter keeps it.
            const bool zero =
                arg.GetKind() == LogArg::Kind::Signed ? arg.Signed() == 0 : arg.Unsigned() == 0;
            // The directive ends in a bare point here, so "%5.0d" becomes "%5.1lld" and prints 0
            // in five columns.
            if (hasPrecision && precision == 0 && zero) directive += '1';
            if (hex) {
                // Widened by kind: an int of -1 goes through uint32_t and prints FFFFFFFF, while a
                // long long of -1 prints sixteen Fs. Both x and X give capitals.
                unsigned long long v = arg.GetKind() == LogArg::Kind::Unsigned ? arg.Unsigned()
                                       : arg.Wide() ? static_cast<unsigned long long>(arg.Signed())
                                                    : static_cast<uint32_t>(arg.Signed());
                out += Printf((directive + "llX").c_str(), v);
            } else if (arg.GetKind() == LogArg::Kind::Unsigned) {
                out += Printf((directive + "llu").c_str(), arg.Unsigned());
            } else {
                out += Printf((directive + "lld").c_str(), arg.Signed());
            }
        }
    }
    // Arguments left over refuse the format, just as too few do.
    if (next != args.size()) return std::nullopt;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view format = input.substr(0, split);
    qolt::LogArgs args;
    if (split != std::string_view::npos) {
        // A NUL at the very end still adds one empty text argument, so "abc" followed by a NUL has
        // one argument too many and must be refused.
        std::string_view rest = input.substr(split + 1);
        for (;;) {
            const size_t end = rest.find('\0');
            args.push_back(ParseArg(rest.substr(0, end)));
            if (end == std::string_view::npos) break;
            rest = rest.substr(end + 1);
        }
    }

    std::optional<std::string> got;
    try {
        // Only LogFormatError counts as a refusal; an exception of another type escapes and ends
        // the run.
        got = qolt::FormatLogMessage(format, args);
    } catch (const qolt::LogFormatError&) {
    }
    const auto want = Expected(format, args);
    // Both sides must agree on refusal before texts are compared, so accepting a bad format fails
    // just as wrong output does.
    if (got.has_value() != want.has_value()) abort();
    if (got && *got != *want) abort();
    return 0;
}
