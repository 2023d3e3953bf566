#include "text.hpp"

#include <vctest/text.hpp>

namespace vc_suite {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes consumed; for an invalid subpart, its length
    bool valid;
};

// Decodes one code point at `pos`. An invalid sequence consumes its maximal
// subpart: the longest prefix that could still begin a well-formed sequence.
Decoded decode_one(std::string_view bytes, std::size_t pos) {
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte_at(pos);
    if (lead < 0x80) {
        return {lead, 1, true};
    }

    std::size_t needed = 0;
    char32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0;
        }
        if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;
        }
        if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {replacement_character, 1, false};
    }

    std::size_t consumed = 1;
    for (std::size_t i = 0; i < needed; ++i) {
        const std::size_t at = pos + consumed;
        if (at >= bytes.size()) {
            return {replacement_character, consumed, false};
        }
        const unsigned char next = byte_at(at);
        const unsigned char lo = (i == 0) ? low : 0x80;
        const unsigned char hi = (i == 0) ? high : 0xBF;
        if (next < lo || next > hi) {
            return {replacement_character, consumed, false};
        }
        value = (value << 6) | (next & 0x3Fu);
        ++consumed;
    }
    return {value, consumed, true};
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

}  // namespace

Text decode_utf8_lenient(std::string_view bytes) { return Text(vctest::decode_utf8_lossy(bytes)); }

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded d = decode_one(bytes, pos);
        if (!d.valid) {
            return false;
        }
        pos += d.length;
    }
    return true;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decode_one(text, begin);
        if (!d.valid || !is_white_space(d.code_point)) {
            break;
        }
        begin += d.length;
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        const Decoded d = decode_one(text, pos);
        pos += d.length;
        if (!d.valid || !is_white_space(d.code_point)) {
            end = pos;
        }
    }
    return text.substr(begin, end - begin);
}

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string lowercase_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded d = decode_one(text, pos);
        if (d.valid && d.code_point == 0x212A) {
            out += 'k';
        } else if (d.valid && d.code_point == 0x0130) {
            out += "i\xCC\x87";
        } else if (d.valid && d.length == 1) {
            out += ascii_lowercase(text.substr(pos, 1));
        } else {
            out.append(text.substr(pos, d.length));
        }
        pos += d.length;
    }
    return out;
}

}  // namespace vc_suite
