#include "reports/xml_text.hpp"

namespace vctest {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool allowed_in_xml(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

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
    std::string finish() {
        end_section();
        return std::move(out_);
    }

  private:
    std::string out_;
    std::string section_;
};

}  // namespace

std::string xml_attribute(std::string_view text) {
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
                if (allowed_in_xml(c)) {
                    escaped += c;
                } else {
                    escaped += replacement_character;
                }
        }
    }
    return escaped;
}

std::string cdata_sections(std::string_view text) {
    CdataWriter writer;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view rest = text.substr(i);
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
        } else if (allowed_in_xml(text[i])) {
            writer.add(text[i]);
        } else {
            writer.add(replacement_character);
        }
    }
    return writer.finish();
}

}  // namespace vctest
