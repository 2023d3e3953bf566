#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vc_mutation {

enum class TokenKind { identifier, number, string_literal, char_literal, punctuator };

// One token of C++ source; `text` views the source it was read from.
struct Token {
    TokenKind kind;
    std::size_t begin;  // byte offset in the source
    std::string_view text;

    [[nodiscard]] std::size_t end() const noexcept { return begin + text.size(); }
    [[nodiscard]] bool is(std::string_view spelling) const noexcept {
        return kind != TokenKind::string_literal && kind != TokenKind::char_literal &&
               text == spelling;
    }
};

// The tokens of `source`, in order, without comments and preprocessor lines. String
// and character literals (with their encoding prefix, raw strings included) are one
// token each; a number is a preprocessing number (1, 0x1fU, 1.5e+3, 1'000);
// punctuators are read longest first, so << and -> are never < or >. Text the lexer
// cannot read (an unterminated literal) ends the token list there.
[[nodiscard]] std::vector<Token> lex_source(std::string_view source);

}  // namespace vc_mutation
