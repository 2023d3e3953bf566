#pragma once

#include <string>
#include <string_view>

namespace vctest {

// Both take any bytes and give well-formed UTF-8 with only characters XML
// 1.0 allows: each invalid byte sequence, each control character other than
// tab, line feed and carriage return, and U+FFFE and U+FFFF become U+FFFD.

// A text for an XML attribute value in double quotes.
std::string xml_attribute(std::string_view text);

// Captured output as CDATA sections on one line: every "]]>" split across
// two sections, every "<?" split between "<" and "?", every line feed written
// as "&#xA;" between sections, empty sections dropped.
std::string cdata_sections(std::string_view text);

}  // namespace vctest
