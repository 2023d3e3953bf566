/*
 * Builds the quoted word byte by byte: it's becomes 'it'\''s', and empty text becomes ''.
 */
#include "shell_word.hpp"

namespace vc_suite {

std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

}  // namespace vc_suite
