/*
 * Shortens a long text to its head and tail without splitting a UTF-8 character.
 */
#include "stream_excerpt.hpp"

namespace vc_suite {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool continues_a_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

std::string stream_excerpt(std::string_view text) {
    if (text.size() <= kShownStreamBytes) {
        return std::string(text);
    }
    // The head's cut moves back and the tail's forward, so neither part exceeds 2048 bytes. For
    // 5000 ASCII bytes the cuts are 2048 and 2952, with 904 left out.
    std::size_t head_end = kShownStreamBytes / 2;
    while (head_end > 0 && continues_a_character(text[head_end])) {
        --head_end;
    }
    std::size_t tail_start = text.size() - kShownStreamBytes / 2;
    while (tail_start < text.size() && continues_a_character(text[tail_start])) {
        ++tail_start;
    }
    return std::string(text.substr(0, head_end)) + "\n[... " +
           std::to_string(tail_start - head_end) + " bytes left out ...]\n" +
           std::string(text.substr(tail_start));
}

}  // namespace vc_suite
