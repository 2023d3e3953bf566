/*
 * Turns a failed check into a thrown TestFailure and builds readable text about the values
 * involved. debug_form makes one value printable, equality_report joins two such forms with a
 * message, and fail throws a message together with its source location. A stack trace, when asked
 * for, is taken while the exception is being constructed, before unwinding discards the frames.
 */
#include "vctest/check.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <boost/stacktrace.hpp>

namespace vctest {
namespace {

// An empty value counts as a request; only an unset variable or exactly "0" says no.
bool backtrace_requested() {
    const char* value = std::getenv("VCTEST_BACKTRACE");
    return value != nullptr && std::string_view(value) != "0";
}

}  // namespace

TestFailure::TestFailure(std::string message, std::source_location where)
    : message_(std::move(message)), where_(where) {
    if (backtrace_requested()) {
        backtrace_ = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    }
}

void fail(std::string message, std::source_location where) {
    throw TestFailure(std::move(message), where);
}

std::string debug_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would compare as below 0x20; going through
        // unsigned char lets UTF-8 text pass unchanged.
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escape[12];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", byte);
                    out += escape;
                } else {
                    out += static_cast<char>(byte);
                }
        }
    }
    out += '"';
    return out;
}

std::string debug_form(std::int64_t number) { return std::to_string(number); }
std::string debug_form(std::uint64_t number) { return std::to_string(number); }

std::string equality_report(std::string_view message, std::string_view left_debug,
                            std::string_view right_debug) {
    std::string report = "assertion `left == right` failed: ";
    report += message;
    // The uneven indents line up the two colons, so both values start in the same column.
    report += "\n  left: ";
    report += left_debug;
    report += "\n right: ";
    report += right_debug;
    return report;
}

}  // namespace vctest
