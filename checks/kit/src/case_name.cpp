/*
 * Builds the name in one pass over the description, writing an underscore only once a letter or
 * digit follows it.
 */
#include <vc_testkit/case_name.hpp>

namespace vc_testkit {
namespace {

constexpr std::size_t kDescriptionLimit = 48;

bool is_ascii_alphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string case_name(std::size_t index, std::string_view description) {
    std::string name = std::to_string(index);
    // Starts true to part the index from the description: 3 and "a -> b!" give "3_a_b", an empty
    // description just "3".
    bool pending_separator = true;
    // Counts letters and digits only, not underscores or the index.
    std::size_t described = 0;
    for (const char c : description) {
        if (described == kDescriptionLimit) {
            break;
        }
        if (!is_ascii_alphanumeric(c)) {
            pending_separator = true;
            continue;
        }
        if (pending_separator) {
            name += '_';
            pending_separator = false;
        }
        name += c;
        ++described;
    }
    return name;
}

}  // namespace vc_testkit
