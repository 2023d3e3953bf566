#pragma once

#include <string>
#include <string_view>

namespace vctest {

// A text for an XML attribute value in double quotes.
std::string xml_attribute(std::string_view text);

// Captured output as CDATA sections on one line: every "]]>" split across
// two sections, every "<?" split between "<" and "?", every line feed written
// as "&#xA;" between sections, empty sections dropped. Characters XML does
// not allow (controls other than tab and carriage return) become U+FFFD.
std::string cdata_sections(std::string_view text);

}  // namespace vctest
