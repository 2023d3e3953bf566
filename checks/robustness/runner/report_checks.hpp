#pragma once

#include <string>
#include <string_view>

namespace vc_robustness {

// Empty when `document` is well-formed XML (xmllint --noout), else what
// xmllint said.
std::string xml_problems(std::string_view document);

// Empty when every line of the output is a JSON value that a strict parser
// (which rejects invalid UTF-8) accepts, else the first line that is not.
std::string json_line_problems(std::string_view output);

}  // namespace vc_robustness
