/*
 * Makes arbitrary bytes fit for an XML document, either as an attribute value or as character
 * data. Both public functions first pass the text through xml_characters(), so the escaping that
 * follows sees only valid UTF-8 made of permitted characters and can work byte by byte. For
 * character data, CdataWriter then gathers the pieces into sections.
 */
#include "reports/xml_text.hpp"

#include <array>

#include <vctest/text.hpp>

namespace vctest {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// U+FFFE and U+FFFF: well-formed UTF-8, yet no XML character.
constexpr std::array<std::string_view, 2> noncharacters{"\xEF\xBF\xBE", "\xEF\xBF\xBF"};

// Bytes of 0x80 and above belong to multi-byte characters and pass; the cast keeps them from
// comparing as negative where char is signed.
bool allowed_in_xml(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// `text` as well-formed UTF-8 with only characters XML 1.0 allows: every
// other character, and every invalid byte sequence, becomes U+FFFD.
std::string xml_characters(std::string_view text) {
    const std::string decoded = decode_utf8_lossy(text);
    std::string allowed;
    allowed.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const std::string_view rest = std::string_view(decoded).substr(i);
        if (rest.starts_with(noncharacters[0]) || rest.starts_with(noncharacters[1])) {
            allowed += kReplacementCharacter;
            // Each noncharacter takes three bytes; the loop's own step skips the third.
            i += 2;
        } else if (allowed_in_xml(decoded[i])) {
            allowed += decoded[i];
        } else {
            allowed += kReplacementCharacter;
        }
    }
    return allowed;
}

// Buffers the open section so that an empty one leaves no trace. The text added between two calls
// of end_section() must not contain "]]>", which would close the section early.
class CdataWriter {
  public:
    void add(char c) { section_ += c; }
    void add(std::string_view text) { section_ += text; }
    void end_section() {
        if (section_.empty()) {
            return;
        }
        out_ += "<![CDATA[";
        out_ += section_;
        out_ += "]]>";
        section_.clear();
    }
    void line_feed() {
        end_section();
        out_ += "&#xA;";
    }
    // Moves the result out, so the writer is used up after this call.
    std::string finish() {
        end_section();
        return std::move(out_);
    }

  private:
    std::string out_;
    std::string section_;
};

}  // namespace

std::string xml_attribute(std::string_view raw) {
    const std::string text = xml_characters(raw);
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // A parser turns a literal line feed, carriage return or tab in an attribute into a
            // space; a character reference survives.
            case '\n':
                escaped += "&#xA;";
                break;
            case '\r':
                escaped += "&#xD;";
                break;
            case '\t':
                escaped += "&#x9;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string cdata_sections(std::string_view raw) {
    const std::string allowed = xml_characters(raw);
    const std::string_view text = allowed;
    CdataWriter writer;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
        // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as the same text.
        if (rest.starts_with("]]>")) {
            writer.add("]]");
            writer.end_section();
            writer.add('>');
            i += 2;
        } else if (rest.starts_with("<?")) {
            writer.add('<');
            writer.end_section();
            writer.add('?');
            i += 1;
        } else if (text[i] == '\n') {
            writer.line_feed();
        } else {
            writer.add(text[i]);
        }
    }
    return writer.finish();
}

}  // namespace vctest
