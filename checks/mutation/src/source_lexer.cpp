/*
 * Splits C++ source text into identifiers, numbers, literals and punctuators, dropping blanks,
 * comments and preprocessor directives. For each piece, step picks a reader by the character at
 * the current position; the reader moves the position past what it read, and emit cuts the token
 * from the start to there. Reading stops at the end of the text or at the first comment or literal
 * that is not closed, and the tokens found before it are still returned.
 */
#include "vc_mutation/source_lexer.hpp"

#include <array>
#include <string>

namespace vc_mutation {
namespace {

// Longest first within each length, so the first match is the longest.
constexpr std::array<std::string_view, 27> kMultiCharacterPunctuators{
    "<=>", "<<=", ">>=", "...", "->*", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=",
    "&&",  "||",  "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "::", ".*", "##",
};

bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_identifier_start(c) || is_digit(c); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool is_string_prefix(std::string_view word) {
    return word == "u8" || word == "u" || word == "U" || word == "L";
}

bool is_raw_string_prefix(std::string_view word) {
    return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}

class Lexer {
  public:
    explicit Lexer(std::string_view source) : source_(source) {}

    std::vector<Token> run() {
        // Every step that returns true has moved at_ forward, which is what makes this loop end.
        while (at_ < source_.size()) {
            if (!step()) {
                break;
            }
        }
        // Moves the tokens out, so a Lexer serves one run only.
        return std::move(tokens_);
    }

  private:
    // Gives a null character past the end, which no character class here accepts, so the readers'
    // loops stop there without a bounds check of their own.
    [[nodiscard]] char peek(std::size_t ahead = 0) const {
        return at_ + ahead < source_.size() ? source_[at_ + ahead] : '\0';
    }

    // Reads what starts at `at_`; false when the rest cannot be read.
    bool step() {
        const char c = peek();
        if (c == '\n') {
            ++at_;
            line_has_token_ = false;
            return true;
        }
        if (is_blank(c)) {
            ++at_;
            return true;
        }
        if (c == '/' && peek(1) == '/') {
            skip_line_comment();
            return true;
        }
        if (c == '/' && peek(1) == '*') {
            return skip_block_comment();
        }
        // A # opens a directive only as the first token of its line; blanks and comments before it
        // do not count, as they return before the flag is set.
        if (c == '#' && !line_has_token_) {
            return skip_directive();
        }
        line_has_token_ = true;
        if (is_identifier_start(c)) {
            return identifier_or_literal();
        }
        if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
            number();
            return true;
        }
        if (c == '"') {
            return quoted(at_, '"', TokenKind::string_literal);
        }
        if (c == '\'') {
            return quoted(at_, '\'', TokenKind::char_literal);
        }
        punctuator();
        return true;
    }

    void emit(TokenKind kind, std::size_t begin) {
        tokens_.push_back(Token{kind, begin, source_.substr(begin, at_ - begin)});
    }

    // Leaves the newline unread so that step sees it and clears line_has_token_.
    void skip_line_comment() {
        while (at_ < source_.size() && source_[at_] != '\n') {
            ++at_;
        }
    }

    bool skip_block_comment() {
        const auto close = source_.find("*/", at_ + 2);
        if (close == std::string_view::npos) {
            return false;
        }
        at_ = close + 2;
        return true;
    }

    // Up to the end of the line, following backslash continuations; a block comment in
    // the directive may run over lines.
    bool skip_directive() {
        while (at_ < source_.size()) {
            const char c = source_[at_];
            // The newline is left for step, as after a line comment.
            if (c == '\n') {
                return true;
            }
            // Skips the backslash and the newline together, so the directive goes on in the next
            // line.
            if (c == '\\' && peek(1) == '\n') {
                at_ += 2;
            } else if (c == '/' && peek(1) == '*') {
                if (!skip_block_comment()) {
                    return false;
                }
            } else if (c == '/' && peek(1) == '/') {
                skip_line_comment();
            } else {
                ++at_;
            }
        }
        return true;
    }

    bool identifier_or_literal() {
        const std::size_t begin = at_;
        while (is_identifier_char(peek())) {
            ++at_;
        }
        const std::string_view word = source_.substr(begin, at_ - begin);
        // The prefix has been read as a word by now. Passing its begin on makes u8"x" one token
        // that starts at the u, while a word that is no prefix stays an identifier and the quote
        // starts a literal of its own.
        if (peek() == '"' && is_raw_string_prefix(word)) {
            return raw_string(begin);
        }
        if (peek() == '"' && is_string_prefix(word)) {
            return quoted(begin, '"', TokenKind::string_literal);
        }
        if (peek() == '\'' && is_string_prefix(word)) {
            return quoted(begin, '\'', TokenKind::char_literal);
        }
        emit(TokenKind::identifier, begin);
        return true;
    }

    // A literal from `begin` whose opening quote is at `at_`, with its suffix if any.
    bool quoted(std::size_t begin, char quote, TokenKind kind) {
        ++at_;
        while (at_ < source_.size() && source_[at_] != quote) {
            // An ordinary literal cannot run over a line end. An escaped newline never gets here,
            // since the backslash step below jumps over it.
            if (source_[at_] == '\n') {
                return false;
            }
            // A backslash takes the next character with it, so an escaped quote does not close the
            // literal. With a backslash as the last character this lands one past the end, hence
            // the >= in the check after the loop.
            at_ += source_[at_] == '\\' ? 2U : 1U;
        }
        if (at_ >= source_.size()) {
            return false;
        }
        ++at_;
        // A suffix belongs to the token: "x"sv is one string literal, not a literal and an
        // identifier.
        while (is_identifier_char(peek())) {
            ++at_;
        }
        emit(kind, begin);
        return true;
    }

    // R"delimiter( ... )delimiter", the opening quote at `at_`.
    bool raw_string(std::size_t begin) {
        const auto open = source_.find('(', at_);
        if (open == std::string_view::npos) {
            return false;
        }
        // For R"ab(x)ab" the delimiter between quote and parenthesis is ab, so only )ab" closes
        // it; a plain )" inside is content. Backslashes and newlines need no care here.
        const std::string closing =
            ")" + std::string(source_.substr(at_ + 1, open - at_ - 1)) + "\"";
        const auto close = source_.find(closing, open + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        at_ = close + closing.size();
        while (is_identifier_char(peek())) {
            ++at_;
        }
        emit(TokenKind::string_literal, begin);
        return true;
    }

    void number() {
        const std::size_t begin = at_;
        // The first character is a digit or a dot and is taken unseen, which also makes the look
        // back at at_ - 1 below valid.
        ++at_;
        for (;;) {
            const char c = peek();
            // A sign belongs to the number only right after an exponent letter: 1e+5 is one token,
            // 1+5 is three. As in the standard's preprocessing numbers, 0xE+1 is one token too.
            if ((c == '+' || c == '-') && (source_[at_ - 1] == 'e' || source_[at_ - 1] == 'E' ||
                                           source_[at_ - 1] == 'p' || source_[at_ - 1] == 'P')) {
                ++at_;
            } else if (is_identifier_char(c) || c == '.') {
                ++at_;
            } else if (c == '\'' && is_identifier_char(peek(1))) {
                // Takes a digit separator with the character behind it, so 1'000 does not start a
                // character literal.
                at_ += 2;
            } else {
                break;
            }
        }
        emit(TokenKind::number, begin);
    }

    void punctuator() {
        const std::size_t begin = at_;
        // The order of the table decides: >>= is tried before >> and >=. Near the end of the text
        // substr returns fewer characters, which then match no longer candidate.
        for (const std::string_view candidate : kMultiCharacterPunctuators) {
            if (source_.substr(at_, candidate.size()) == candidate) {
                at_ += candidate.size();
                emit(TokenKind::punctuator, begin);
                return;
            }
        }
        // Whatever no other reader took becomes a token of one byte, unknown characters included,
        // so lexing never gets stuck on them.
        ++at_;
        emit(TokenKind::punctuator, begin);
    }

    // Only a view: the text must outlive the Lexer.
    std::string_view source_;
    std::size_t at_ = 0;
    // Whether a token has been read since the last newline that step saw.
    bool line_has_token_ = false;
    std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> lex_source(std::string_view source) { return Lexer(source).run(); }

}  // namespace vc_mutation
