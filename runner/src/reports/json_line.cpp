/*
 * Builds one-line JSON objects by appending to a single string. Each public adder encodes its
 * value and hands it to member, which places the separators and returns the object for chaining;
 * str then adds the closing brace. Members appear in the order of the calls, and a repeated key is
 * written twice.
 */
#include "reports/json_line.hpp"

#include <array>
#include <cstdio>

namespace vctest {

std::string json_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\b':
                escaped += "\\b";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\f':
                escaped += "\\f";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default: {
                // Where char is signed, bytes from 0x80 up are negative and would pass the test
                // below 0x20; the cast prevents that. They are copied unchanged, so the text must
                // already be valid UTF-8.
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    std::array<char, 8> code{};
                    std::snprintf(code.data(), code.size(), "\\u%04x", static_cast<unsigned>(byte));
                    escaped += code.data();
                } else {
                    escaped += c;
                }
            }
        }
    }
    return escaped;
}

// An empty members_ means this is the first member, which opens the brace. Type "suite" followed
// by test_count 3 gives { "type": "suite", "test_count": 3 once both are in.
JsonLine& JsonLine::member(std::string_view key, std::string_view encoded_value) {
    members_ += members_.empty() ? "{ \"" : ", \"";
    members_ += json_escape(key);
    members_ += "\": ";
    members_ += encoded_value;
    return *this;
}

JsonLine& JsonLine::text(std::string_view key, std::string_view value) {
    return member(key, "\"" + json_escape(value) + "\"");
}

JsonLine& JsonLine::number(std::string_view key, std::uint64_t value) {
    return member(key, std::to_string(value));
}

// The value goes in without quotes or checks, so the caller must pass a valid JSON number.
JsonLine& JsonLine::raw_number(std::string_view key, std::string_view value) {
    return member(key, value);
}

JsonLine& JsonLine::boolean(std::string_view key, bool value) {
    return member(key, value ? "true" : "false");
}

// Leaves members_ unclosed, so members can still be added after a call.
std::string JsonLine::str() const {
    if (members_.empty()) {
        return "{ }\n";
    }
    return members_ + " }\n";
}

}  // namespace vctest
