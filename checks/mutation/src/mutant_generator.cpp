/*
 * Finds the places in a C++ source where one small edit makes a mutant, working on tokens instead
 * of a syntax tree. The Generator constructor lexes the text, records where lines start and has
 * locate give each token its Place in the nesting. run then offers the tokens to six operator
 * methods, which read those places and append Edits, and turns the sorted Edits into Mutants with
 * numbered keys. tree_candidates does this for the .cpp files directly inside the mutated folder,
 * in name order.
 */
#include "vc_mutation/mutant_generator.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>

#include <vc_testkit/file_io.hpp>

#include "vc_mutation/source_lexer.hpp"
#include "vc_mutation/text_lines.hpp"

namespace vc_mutation {
namespace {

// Stands for a missing token index, such as that of an unpaired bracket. It compares greater than
// real indices, so a test like `match < end` refuses it as well.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What a brace opens.
enum class Scope { namespace_body, class_body, function_body, block, initializer };

// Where a token stands in the nesting of the file.
struct Place {
    Scope scope = Scope::namespace_body;  // the innermost brace scope holding the token
    int bracket_depth = 0;                // open ( and [ inside that scope
    Scope opened = Scope::initializer;    // for {: what it opens
    Scope closed = Scope::initializer;    // for }: what it closes
    std::size_t statement_start = kNone;  // for {: the first token of its statement
    std::size_t match = kNone;            // for ( [ { and ) ] }: the partner bracket
};

// Words that can stand before a parenthesis without naming a called function. Without this test
// remove_call would take `return (x);` for a call and delete it.
bool is_keyword_before_parenthesis(std::string_view word) {
    constexpr std::array<std::string_view, 30> kKeywords{
        "return",   "if",       "while",       "for",        "switch",        "sizeof",
        "alignof",  "decltype", "typeid",      "throw",      "static_assert", "catch",
        "noexcept", "alignas",  "co_await",    "co_yield",   "co_return",     "requires",
        "delete",   "new",      "do",          "else",       "case",          "default",
        "goto",     "using",    "static_cast", "const_cast", "dynamic_cast",  "reinterpret_cast",
    };
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// These are dropped from the tokens before a function's name, so that `static inline void f()` is
// seen to return void.
bool is_declaration_specifier(std::string_view word) {
    constexpr std::array<std::string_view, 9> kSpecifiers{
        "static",   "inline", "constexpr", "consteval", "virtual",
        "explicit", "friend", "extern",    "constinit",
    };
    return std::find(kSpecifiers.begin(), kSpecifiers.end(), word) != kSpecifiers.end();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Each line trimmed, the non-empty ones joined by one space.
std::string joined_lines(std::string_view text) {
    std::string joined;
    for (const std::string_view line : lines_of(text)) {
        const std::string_view kept = trimmed(line);
        // A call deleted from a line of its own leaves blanks behind, so its changed_line comes
        // out empty.
        if (!kept.empty()) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += kept;
        }
    }
    return joined;
}

// Replaces `length` bytes at `offset`. A length of 0 inserts, and an empty replacement deletes.
struct Edit {
    Operator kind;
    std::size_t offset;
    std::size_t length;
    std::string replacement;
};

// An integer literal split into what the change keeps and the value it changes.
struct IntegerLiteral {
    std::string_view prefix;  // 0x, 0X, 0 (octal) or nothing
    std::string_view digits;
    std::string_view suffix;
    unsigned base;
    std::uint64_t value;
};

bool is_integer_suffix(std::string_view suffix) {
    if (suffix.starts_with('_')) {
        return true;  // a user-defined literal
    }
    std::string lower;
    // Lower-casing lets 10UL and 10ul match one entry of the table.
    for (const char c : suffix) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // The integer suffixes, then those of std::chrono's literals.
    constexpr std::array<std::string_view, 19> kSuffixes{
        "",   "u", "l",   "ll", "z",  "ul", "lu", "ull", "llu", "uz",
        "zu", "h", "min", "s",  "ms", "us", "ns", "d",   "y",
    };
    return std::find(kSuffixes.begin(), kSuffixes.end(), lower) != kSuffixes.end();
}

unsigned digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    // Larger than the bases in use, so `digit_value(c) < base` is false for a character that is no
    // digit.
    return 99;
}

// A decimal, hexadecimal or octal integer literal; nothing for floats, binary
// literals, digit separators and values past 64 bits.
std::optional<IntegerLiteral> integer_literal(std::string_view text) {
    if (text.find('\'') != std::string_view::npos) {
        return std::nullopt;
    }
    IntegerLiteral literal{};
    std::string_view rest = text;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        literal.prefix = rest.substr(0, 2);
        literal.base = 16;
        rest.remove_prefix(2);
    } else if (rest.starts_with("0b") || rest.starts_with("0B")) {
        return std::nullopt;
    } else if (rest.size() > 1 && rest.front() == '0' && rest[1] >= '0' && rest[1] <= '9') {
        // 017 splits into prefix "0" and digits "17", with the value 15. A lone 0 and 0u fall
        // through to base 10, as no digit follows the zero.
        literal.prefix = rest.substr(0, 1);
        literal.base = 8;
        rest.remove_prefix(1);
    } else {
        literal.base = 10;
    }
    std::size_t count = 0;
    // Stops at the first character that is no digit in this base: 255ms gives "255" and "ms",
    // 0x1fu gives "1f" and "u". The d of 5d is a suffix, while that of 0x5d is a digit.
    while (count < rest.size() && digit_value(rest[count]) < literal.base) {
        ++count;
    }
    literal.digits = rest.substr(0, count);
    literal.suffix = rest.substr(count);
    if (literal.digits.empty() || !is_integer_suffix(literal.suffix) ||
        (!literal.suffix.empty() && digit_value(literal.suffix.front()) < 10)) {
        return std::nullopt;  // a float (1.5, 1e3, 0x1p3) or a malformed number
    }
    for (const char c : literal.digits) {
        const std::uint64_t digit = digit_value(c);
        // The condition value * base + digit <= max is solved for value, so the check itself
        // cannot overflow.
        if (literal.value > (std::numeric_limits<std::uint64_t>::max() - digit) / literal.base) {
            return std::nullopt;
        }
        literal.value = literal.value * literal.base + digit;
    }
    return literal;
}

// `value` in the literal's base and letter case; in hexadecimal with at least as many
// digits as it had (0x0f becomes 0x10 and 0x0e).
std::string spelled_like(const IntegerLiteral& literal, std::uint64_t value) {
    // A literal without letters gets lower case: 0x09 plus one is 0x0a.
    const bool upper = std::any_of(literal.digits.begin(), literal.digits.end(),
                                   [](char c) { return c >= 'A' && c <= 'F'; });
    const std::string_view letters = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    // The loop body runs at least once, so 0 is spelled "0" and not as an empty string. Digits
    // come out lowest first and are therefore put in front.
    do {
        digits.insert(digits.begin(), letters[value % literal.base]);
        value /= literal.base;
    } while (value != 0);
    // Decimal and octal are not padded: 100 minus one is 99, and 010 minus one is 07.
    if (literal.base == 16 && digits.size() < literal.digits.size()) {
        digits.insert(0, literal.digits.size() - digits.size(), '0');
    }
    return std::string(literal.prefix) + digits + std::string(literal.suffix);
}

// The path is copied but the source is just viewed, so the text must outlive the object. Tokens
// are addressed by index throughout, and places_[i] describes tokens_[i].
class Generator {
  public:
    Generator(std::string_view path, std::string_view source)
        : path_(path), source_(source), tokens_(lex_source(source)), places_(tokens_.size()) {
        // Together with the initial 0 of line_starts_ this gives the offset of the first byte of
        // each line. A text that ends in a newline gets one more, empty line.
        for (std::size_t at = 0; at < source_.size(); ++at) {
            if (source_[at] == '\n') {
                line_starts_.push_back(at + 1);
            }
        }
        locate();
    }

    std::vector<Mutant> run() {
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            swap_binary_operator(i);
            change_constant(i);
            negate_if(i);
            remove_call(i);
            return_early(i);
            swap_returned_bool(i);
        }
        // An edit can lie ahead of the token that caused it, as a negated condition does of its
        // `if`, so the edits need sorting. Source order also settles which of two equal keys
        // number_repeated_keys leaves without a number.
        std::sort(edits_.begin(), edits_.end(), [](const Edit& left, const Edit& right) {
            return std::tie(left.offset, left.kind) < std::tie(right.offset, right.kind);
        });
        std::vector<Mutant> mutants;
        mutants.reserve(edits_.size());
        for (Edit& edit : edits_) {
            mutants.push_back(mutant_of(std::move(edit)));
        }
        number_repeated_keys(mutants);
        return mutants;
    }

  private:
    // An index past the end gives false, which lets callers look ahead with i + 1 or i + 2 without
    // a bounds check.
    [[nodiscard]] bool is(std::size_t i, std::string_view spelling) const {
        return i < tokens_.size() && tokens_[i].is(spelling);
    }

    [[nodiscard]] bool is_identifier(std::size_t i) const {
        return i < tokens_.size() && tokens_[i].kind == TokenKind::identifier;
    }

    // upper_bound finds the first line that starts past the offset, and the one before it holds
    // the offset. With starts 0, 10 and 25, offset 10 finds index 2 and gives 1. The entry 0 at
    // the front keeps the result from going below zero.
    [[nodiscard]] std::size_t line_index(std::size_t offset) const {
        return static_cast<std::size_t>(
                   std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) -
                   line_starts_.begin()) -
               1;
    }

    [[nodiscard]] std::string_view line_text(std::size_t index) const {
        const std::size_t begin = line_starts_[index];
        // The 1 taken off leaves out the newline; the last line has none and runs to the end of
        // the source.
        const std::size_t end =
            index + 1 < line_starts_.size() ? line_starts_[index + 1] - 1 : source_.size();
        return source_.substr(begin, end - begin);
    }

    Mutant mutant_of(Edit edit) const {
        const std::size_t first_line = line_index(edit.offset);
        // The byte just past the edit is still on its last line, since an edit ends with a token
        // and a newline belongs to the line it ends.
        const std::size_t last_line = line_index(edit.offset + edit.length);
        const std::size_t begin = line_starts_[first_line];
        const std::size_t end =
            last_line + 1 < line_starts_.size() ? line_starts_[last_line + 1] - 1 : source_.size();
        // The shown text covers the lines the edit touches, as a negated condition may span
        // several, whereas the key takes the first line alone.
        const std::string_view before = source_.substr(begin, end - begin);
        // Built here because the Mutant below takes edit.replacement by move.
        const std::string changed =
            std::string(source_.substr(begin, edit.offset - begin)) + edit.replacement +
            std::string(source_.substr(edit.offset + edit.length, end - edit.offset - edit.length));
        // Counted in bytes from 1, indentation included: offset 14 on a line that starts at 10 is
        // column 5.
        const std::size_t column = edit.offset - begin + 1;
        return Mutant{
            .path = path_,
            .kind = edit.kind,
            .offset = edit.offset,
            .length = edit.length,
            .replacement = std::move(edit.replacement),
            .line = first_line + 1,
            .column = column,
            .key = base_key(path_, edit.kind, column, line_text(first_line)),
            .original_line = joined_lines(before),
            .changed_line = joined_lines(changed),
        };
    }

    void add(Operator kind, std::size_t offset, std::size_t length, std::string replacement) {
        edits_.push_back(Edit{kind, offset, length, std::move(replacement)});
    }

    void replace_token(Operator kind, std::size_t i, std::string replacement) {
        add(kind, tokens_[i].begin, tokens_[i].text.size(), std::move(replacement));
    }

    // --- The nesting of braces, parentheses and statements.

    void locate() {
        // What has to be remembered per open brace, so that brackets and statements inside it
        // leave the counts of the surrounding scope alone.
        struct Frame {
            Scope scope;
            std::size_t statement_start;
            int bracket_depth;
        };
        // The bottom frame stands for the file itself. It is not popped, since a surplus `}` is
        // skipped below, so frames.back() stays valid.
        std::vector<Frame> frames{{Scope::namespace_body, 0, 0}};
        std::vector<std::size_t> open_brackets;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            // A reference into the vector, so it must not be used after the push_back or pop_back
            // below.
            Frame& frame = frames.back();
            Place& place = places_[i];
            // Recorded before the token changes the nesting, so a bracket that opens has the outer
            // depth and one that closes the inner depth. In `f(x);` the depths are 0 0 1 1 0, and
            // the 0 of the semicolon is what starts_statement asks for.
            place.scope = frame.scope;
            place.bracket_depth = frame.bracket_depth;
            const Token& token = tokens_[i];
            if (token.kind != TokenKind::punctuator) {
                continue;
            }
            if (token.is("(") || token.is("[")) {
                ++frame.bracket_depth;
                open_brackets.push_back(i);
            } else if (token.is(")") || token.is("]")) {
                // A closing bracket without an opening one in the same brace scope is ignored, so
                // it cannot pair with a bracket outside.
                if (frame.bracket_depth > 0) {
                    --frame.bracket_depth;
                    pair_with_open(open_brackets, i);
                }
            } else if (token.is("{")) {
                // Classified from the surrounding frame, before the new one is pushed. The start
                // of the statement is kept in the place because early_return_statement later reads
                // the function's head from there.
                place.opened =
                    classify_brace(i, frame.scope, frame.statement_start, frame.bracket_depth);
                place.statement_start = frame.statement_start;
                open_brackets.push_back(i);
                // The depth starts again at 0 even when the brace stands inside parentheses, so in
                // `run([&] { g(); });` the call g() counts as a statement of its own.
                frames.push_back(Frame{place.opened, i + 1, 0});
            } else if (token.is("}")) {
                if (frames.size() == 1) {
                    continue;
                }
                place.closed = frames.back().scope;
                pair_with_open(open_brackets, i);
                frames.pop_back();
                // A closed initializer leaves its statement running, as in `int a{1}, b;`, and so
                // does a lambda body that ends inside a call's arguments. Otherwise the next
                // statement starts after the brace.
                if (place.closed != Scope::initializer && frames.back().bracket_depth == 0) {
                    frames.back().statement_start = i + 1;
                }
            } else if (frame.bracket_depth == 0 &&
                       (token.is(";") || (token.is(":") && i > 0 &&
                                          (is(i - 1, "public") || is(i - 1, "private") ||
                                           is(i - 1, "protected"))))) {
                // Semicolons inside parentheses, as in a for header, do not get here. Access
                // labels do, so that the head of the next member does not begin with `public:`.
                frame.statement_start = i + 1;
            }
        }
    }

    void pair_with_open(std::vector<std::size_t>& open_brackets, std::size_t close) {
        if (open_brackets.empty()) {
            return;
        }
        // Both partners record each other, so later code can jump over a group from its opening
        // bracket or look up where it began.
        places_[open_brackets.back()].match = close;
        places_[close].match = open_brackets.back();
        open_brackets.pop_back();
    }

    // Judges a brace by the tokens since its statement began and by the token before it. Class
    // heads are tried first because a class can also be declared in a function. Where nothing fits
    // the answer is initializer, in which no call is deleted and no return inserted.
    [[nodiscard]] Scope classify_brace(std::size_t brace, Scope scope, std::size_t statement_start,
                                       int bracket_depth) const {
        const bool at_statement_level = bracket_depth == 0;
        // Inside a function this is also true for `if (x) {` and `for (...) {`, whose brace
        // follows a `)` just as a lambda's can; either way it opens a block.
        const bool lambda_body =
            brace > 0 && (is(brace - 1, ")") || is(brace - 1, "]") || is(brace - 1, "mutable"));
        if (at_statement_level && is_class_head(statement_start, brace)) {
            return Scope::class_body;
        }
        if (at_statement_level && (scope == Scope::namespace_body || scope == Scope::class_body)) {
            if (is_namespace_head(statement_start, brace)) {
                return Scope::namespace_body;
            }
            if (is_function_head(statement_start, brace)) {
                return Scope::function_body;
            }
            // `const auto f = [](int a) {` is no function head because of its `=`, yet its body
            // holds statements and has to be a block.
            return lambda_body ? Scope::block : Scope::initializer;
        }
        if (lambda_body) {
            return Scope::block;
        }
        // A brace within an initializer or within parentheses that follows no lambda sign is taken
        // for a nested value, as in `f({1, 2})`.
        if (scope == Scope::initializer || !at_statement_level || brace == 0) {
            return Scope::initializer;
        }
        // After `;`, `}` or `{` the brace stands on its own as a block, and `noexcept` covers a
        // lambda so marked. A colon counts when the brace is on another line, as after a case
        // label.
        constexpr std::array<std::string_view, 7> kBlockOpeners{"else", "try", "do", "noexcept",
                                                                ";",    "}",   "{"};
        const Token& before = tokens_[brace - 1];
        const bool opens_block =
            std::any_of(kBlockOpeners.begin(), kBlockOpeners.end(),
                        [&](std::string_view opener) { return before.is(opener); }) ||
            (before.is(":") && line_index(before.begin) != line_index(tokens_[brace].begin));
        return opens_block ? Scope::block : Scope::initializer;
    }

    [[nodiscard]] bool is_namespace_head(std::size_t begin, std::size_t end) const {
        std::size_t i = begin;
        if (is(i, "inline")) {
            ++i;
        }
        // extern "C" { ... } counts as a namespace, since the functions in it are declared as at
        // namespace scope.
        return (i < end && is(i, "namespace")) ||
               (is(begin, "extern") && begin + 1 < end &&
                tokens_[begin + 1].kind == TokenKind::string_literal);
    }

    // The index past `template <...>` and [[...]] at `i`, or `i`.
    [[nodiscard]] std::size_t skip_template_and_attributes(std::size_t i, std::size_t end) const {
        // Loops because template heads and attributes can follow one another, as in `template
        // <class T> [[nodiscard]]`.
        for (;;) {
            if (is(i, "template") && is(i + 1, "<")) {
                i = skip_angles(i + 1, end);
            } else if (is(i, "[") && is(i + 1, "[") && places_[i].match != kNone &&
                       places_[i].match < end) {
                i = places_[i].match + 1;
            } else {
                return i;
            }
        }
    }

    // The index past the `<...>` that opens at `open`.
    [[nodiscard]] std::size_t skip_angles(std::size_t open, std::size_t end) const {
        int depth = 0;
        for (std::size_t i = open; i < end; ++i) {
            if (is(i, "<")) {
                ++depth;
            } else if (is(i, ">")) {
                --depth;
            } else if (is(i, ">>")) {
                // In `<vector<int>>` the depth goes 1, 2 and then straight to 0, because the
                // lexer's `>>` closes two lists.
                depth -= 2;
            }
            if (depth <= 0) {
                return i + 1;
            }
        }
        // An unclosed list takes up the rest of the range, so callers find nothing behind it.
        return end;
    }

    // class/struct/union/enum, a name, maybe template arguments and final, then the
    // brace or a base clause.
    [[nodiscard]] bool is_class_head(std::size_t begin, std::size_t brace) const {
        std::size_t i = skip_template_and_attributes(begin, brace);
        if (!(is(i, "class") || is(i, "struct") || is(i, "union") || is(i, "enum"))) {
            return false;
        }
        // Steps over the first word of `enum class`, so that the next statement starts past the
        // pair.
        if (is(i, "enum") && (is(i + 1, "class") || is(i + 1, "struct"))) {
            ++i;
        }
        i = skip_template_and_attributes(i + 1, brace);
        if (is(i, "::")) {
            ++i;
        }
        // A type without a name has no identifier here, and `i` stays on the brace or the colon of
        // a base clause.
        if (is_identifier(i) && !is(i, "final")) {
            ++i;
            while (is(i, "::") && is_identifier(i + 1)) {
                i += 2;
            }
        }
        if (is(i, "<")) {
            i = skip_angles(i, brace);
        }
        if (is(i, "final")) {
            ++i;
        }
        // `struct Point make() {` fails here: after the name Point comes `make`, neither the brace
        // nor a colon, so the brace is left for the function test.
        return i == brace || (i < brace && is(i, ":"));
    }

    // The opening parenthesis of the parameters of the function declared by the tokens
    // [begin, end), or kNone when they declare none: the first parenthesis at their top
    // level that no `=` precedes, past those of decltype(...), operator() and the like.
    [[nodiscard]] std::size_t parameters_of(std::size_t begin, std::size_t end) const {
        for (std::size_t i = begin; i < end; ++i) {
            // In `int x = f(1);` the parenthesis belongs to the value, so the search ends at the
            // `=`. The name operator= is the exception.
            if (is(i, "=") && !(i > begin && is(i - 1, "operator"))) {
                return kNone;
            }
            if ((is(i, "(") || is(i, "[") || is(i, "{")) && places_[i].match != kNone &&
                places_[i].match < end) {
                // In `decltype(f(x)) g(int n)` the first group is passed over and the one after g
                // is returned. In `operator()(int n)` the first pair belongs to the name and the
                // second is the result.
                const bool skipped =
                    !is(i, "(") ||
                    (i > begin && (is(i - 1, "decltype") || is(i - 1, "alignas") ||
                                   is(i - 1, "__attribute__") || is(i - 1, "operator")));
                if (!skipped) {
                    return i;
                }
                // Jumps to the closing bracket, so nothing inside a skipped group is looked at.
                i = places_[i].match;
            }
        }
        return kNone;
    }

    // Tokens between a parameter list and a function body: qualifiers, a trailing
    // return type or a constructor's member initializers.
    [[nodiscard]] bool is_function_head(std::size_t begin, std::size_t brace) const {
        const std::size_t parameters = parameters_of(begin, brace);
        if (parameters == kNone) {
            return false;
        }
        for (std::size_t i = places_[parameters].match + 1; i < brace; ++i) {
            if (is(i, ":") || is(i, "->")) {
                return true;
            }
            // The condition of noexcept(...) may hold tokens that the table of qualifiers would
            // refuse, so the loop continues behind it.
            if (is(i, "noexcept") && is(i + 1, "(") && places_[i + 1].match < brace) {
                i = places_[i + 1].match;
                continue;
            }
            constexpr std::array<std::string_view, 8> kQualifiers{
                "const", "volatile", "noexcept", "override", "final", "&", "&&", "mutable"};
            // Another token here means that the parenthesis held no parameters of a function with
            // a body: in `int x(3), y{4};` the comma ends the test.
            if (std::none_of(kQualifiers.begin(), kQualifiers.end(),
                             [&](std::string_view word) { return is(i, word); })) {
                return false;
            }
        }
        return true;
    }

    // --- The operators.

    [[nodiscard]] bool blank_on_each_side(const Token& token) const {
        // Blanks on both sides tell a comparison from template brackets: `a < b` qualifies,
        // `vector<int>` does not. The bounds tests cover a token at the very start or end of the
        // source.
        return token.begin > 0 && is_blank(source_[token.begin - 1]) &&
               token.end() < source_.size() && is_blank(source_[token.end()]);
    }

    void swap_binary_operator(std::size_t i) {
        const Token& token = tokens_[i];
        if (token.kind != TokenKind::punctuator || !blank_on_each_side(token)) {
            return;
        }
        constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSwaps{{
            {"<", "<="},
            {"<=", "<"},
            {">", ">="},
            {">=", ">"},
            {"==", "!="},
            {"!=", "=="},
            {"&&", "||"},
            {"||", "&&"},
        }};
        // The relational pairs move a boundary by one, `i < n` becoming `i <= n`, or turn equality
        // round. The table is read by its left column, so both directions are listed.
        for (const auto& [from, to] : kSwaps) {
            if (token.text == from) {
                const bool logical = from == "&&" || from == "||";
                replace_token(logical ? Operator::logical_swap : Operator::relational_swap, i,
                              std::string(to));
                return;
            }
        }
    }

    void change_constant(std::size_t i) {
        const Token& token = tokens_[i];
        if (token.kind != TokenKind::number) {
            return;
        }
        const auto literal = integer_literal(token.text);
        if (!literal) {
            return;
        }
        // The largest 64-bit value has no successor; the sum would wrap to 0.
        if (literal->value < std::numeric_limits<std::uint64_t>::max()) {
            replace_token(Operator::constant_plus_one, i,
                          spelled_like(*literal, literal->value + 1));
        }
        // 10 gives the two mutants 11 and 9. A 0 gives 1 and -1 and keeps its suffix, 0u becoming
        // -1u, while a 0 right behind a sign gets the first edit alone.
        if (literal->value > 0) {
            replace_token(Operator::constant_minus_one, i,
                          spelled_like(*literal, literal->value - 1));
        } else if (token.begin == 0 ||
                   (source_[token.begin - 1] != '-' && source_[token.begin - 1] != '+')) {
            // 0 becomes -1; right after a sign that would read as -- or +-.
            replace_token(Operator::constant_minus_one, i, "-" + spelled_like(*literal, 1));
        }
    }

    // if (c) and if constexpr (c) become if (!(c)); with an initializer only the
    // condition after it is negated, and a condition that declares a variable is left.
    void negate_if(std::size_t i) {
        if (!is(i, "if")) {
            return;
        }
        std::size_t open = i + 1;
        if (is(open, "constexpr")) {
            ++open;
        }
        if (!is(open, "(") || places_[open].match == kNone) {
            return;
        }
        const std::size_t close = places_[open].match;
        // In `if (auto it = m.find(k); it != m.end())` the condition moves behind the semicolon,
        // to the second `it`. Bracketed groups are jumped over, so a semicolon in a lambda's body
        // is not mistaken for this one.
        std::size_t condition = open + 1;
        for (std::size_t j = open + 1; j < close; ++j) {
            if ((is(j, "(") || is(j, "[") || is(j, "{")) && places_[j].match != kNone) {
                j = places_[j].match;
            } else if (is(j, ";")) {
                condition = j + 1;
            }
        }
        // `!(auto p = next())` would not compile, so a top-level `=` means no mutant. A plain
        // assignment is left for the same token; `==` is a token of its own and does not stop the
        // search.
        for (std::size_t j = condition; j < close; ++j) {
            if ((is(j, "(") || is(j, "[") || is(j, "{")) && places_[j].match != kNone) {
                j = places_[j].match;
            } else if (is(j, "=")) {
                return;
            }
        }
        // An empty condition has no token to negate, and the length below could wrap.
        if (condition >= close) {
            return;
        }
        // The source text is copied from the first token to the last, spacing included, and the
        // new parentheses make the negation cover the whole: `a && b` becomes `!(a && b)`.
        const std::size_t begin = tokens_[condition].begin;
        const std::size_t length = tokens_[close - 1].end() - begin;
        add(Operator::if_negated, begin, length,
            "!(" + std::string(source_.substr(begin, length)) + ")");
    }

    // Whether a statement can start at token `i`: what comes before ends a statement
    // or opens a block.
    [[nodiscard]] bool starts_statement(std::size_t i) const {
        if (i == 0) {
            return false;
        }
        // A call that is the unbraced body of an `if` or `else` follows `)` or `else`, fits none
        // of the cases below and is left; deleting it would leave the `if` without a statement.
        const Token& before = tokens_[i - 1];
        // The semicolons of a for header have depth 1, so what follows them starts no statement.
        if (before.is(";")) {
            return places_[i - 1].bracket_depth == 0;
        }
        if (before.is("{")) {
            return places_[i - 1].opened == Scope::function_body ||
                   places_[i - 1].opened == Scope::block;
        }
        // Behind the brace of an initializer the expression may still go on.
        if (before.is("}")) {
            return places_[i - 1].closed != Scope::initializer;
        }
        // A label ends its line in this style; a line never ends at the colon of ?:.
        return before.is(":") && line_index(before.begin) != line_index(tokens_[i].begin);
    }

    // f(...);  obj.f(...);  ns::f(...);  p->f(...);  on one line, in a function, deleted.
    void remove_call(std::size_t i) {
        const Place& place = places_[i];
        if ((place.scope != Scope::function_body && place.scope != Scope::block) ||
            place.bracket_depth != 0 || !starts_statement(i)) {
            return;
        }
        // A leading `::` belongs to the call, and the deletion starts with it.
        std::size_t at = is(i, "::") ? i + 1 : i;
        if (!is_identifier(at) || is_keyword_before_parenthesis(tokens_[at].text)) {
            return;
        }
        ++at;
        // Walks a chain such as `a::b.c->d` up to its last name. A declaration like `Lock
        // guard(m);` has two names in a row and so fails the parenthesis test that follows.
        while ((is(at, "::") || is(at, ".") || is(at, "->")) && is_identifier(at + 1)) {
            at += 2;
        }
        if (!is(at, "(") || places_[at].match == kNone) {
            return;
        }
        // The semicolon must come straight after the arguments, so `f().g();` and `f() = 1;` are
        // left alone.
        const std::size_t semicolon = places_[at].match + 1;
        if (!is(semicolon, ";") ||
            line_index(tokens_[i].begin) != line_index(tokens_[semicolon].begin)) {
            return;
        }
        // The semicolon goes too, so the whole statement disappears and its line keeps its
        // newline.
        add(Operator::call_removed, tokens_[i].begin, tokens_[semicolon].end() - tokens_[i].begin,
            "");
    }

    // What an early return in the function whose body opens at `brace` reads: return;
    // for void, constructors and destructors, return {}; for a value, nothing for a
    // reference (which {} cannot or must not bind).
    [[nodiscard]] std::optional<std::string> early_return_statement(std::size_t brace) const {
        // locate stored where the statement of this brace began, so the function's head is the
        // range from there to the brace.
        const std::size_t begin = places_[brace].statement_start;
        const std::size_t parameters = parameters_of(begin, brace);
        if (parameters == kNone) {
            return std::nullopt;
        }
        // The declarator's name: operator@, ~Name or Name, then its qualifiers.
        std::size_t name = parameters - 1;
        // `operator` stands two tokens before the parameters in `operator==(`, and three in
        // `operator()(`. The second bound keeps the search inside the head.
        for (std::size_t back = 1; back <= 3 && back <= parameters - begin; ++back) {
            if (is(parameters - back, "operator")) {
                name = parameters - back;
                break;
            }
        }
        // In `operator bool()` the word after `operator` is the type returned, so it is noted here
        // and used further down.
        const bool conversion =
            is(name, "operator") && is_identifier(parameters - 1) && parameters - 1 != name;
        if (name > begin && is(name - 1, "~")) {
            --name;
        }
        // Walks back over qualifiers so that they do not count as return type: in `void
        // Judge::prepare()` the name then begins at `Judge` and `void` remains. In
        // `Judge::~Judge()` nothing remains, which leads to a plain return.
        while (name >= begin + 2 && is(name - 1, "::") && is_identifier(name - 2)) {
            name -= 2;
        }
        if (name > begin && is(name - 1, "::")) {
            --name;
        }
        // Collects the tokens before the name without template heads, attributes and specifiers. A
        // constructor ends up with none.
        std::vector<std::string_view> return_type;
        for (std::size_t i = skip_template_and_attributes(begin, name); i < name;
             i = skip_template_and_attributes(i + 1, name)) {
            if (!is_declaration_specifier(tokens_[i].text)) {
                return_type.push_back(tokens_[i].text);
            }
        }
        // A trailing return type replaces what was collected, which is then just `auto`.
        for (std::size_t i = places_[parameters].match + 1; i < brace; ++i) {
            if (is(i, "->")) {
                return_type.clear();
                for (std::size_t j = i + 1; j < brace; ++j) {
                    return_type.push_back(tokens_[j].text);
                }
                break;
            }
        }
        // Nothing but specifiers comes before a conversion operator, so without this it would pass
        // for a constructor and get `return;` in a function that must return a value.
        if (conversion) {
            return_type.assign(1, tokens_[parameters - 1].text);
        }
        // `void*` is two tokens and so counts as a value, which gets `return {};`.
        if (return_type.empty() || (return_type.size() == 1 && return_type.front() == "void")) {
            return std::string(" return;");
        }
        if (return_type.back() == "&" || return_type.back() == "&&") {
            return std::nullopt;
        }
        return std::string(" return {};");
    }

    // A return statement first in each function body at namespace scope or in a class;
    // an empty body is left, as returning from it changes nothing.
    void return_early(std::size_t i) {
        // Lambda bodies are blocks, not function bodies, and so get no early return.
        if (!is(i, "{") || places_[i].opened != Scope::function_body || is(i + 1, "}")) {
            return;
        }
        if (auto statement = early_return_statement(i)) {
            // Length 0 makes this an insertion right behind the brace, which is why the statement
            // texts begin with a blank: `{` becomes `{ return {};`.
            add(Operator::early_return, tokens_[i].end(), 0, std::move(*statement));
        }
    }

    void swap_returned_bool(std::size_t i) {
        // The semicolon must follow directly, so `return true && x;` is left. The edit covers the
        // literal alone, and its column is that of the literal.
        if (is(i, "return") && (is(i + 1, "true") || is(i + 1, "false")) && is(i + 2, ";")) {
            replace_token(Operator::return_bool_swap, i + 1, is(i + 1, "true") ? "false" : "true");
        }
    }

    std::string path_;
    std::string_view source_;
    std::vector<Token> tokens_;
    // Declared after tokens_, because the constructor sizes it by the number of tokens and members
    // are initialized in order of declaration.
    std::vector<Place> places_;
    // Starts with 0, the beginning of the first line, which line_index relies on.
    std::vector<std::size_t> line_starts_{0};
    std::vector<Edit> edits_;
};

}  // namespace

std::vector<Mutant> generate_mutants(std::string_view path, std::string_view source) {
    // The Generator lasts for this one expression, so `source` has to stay valid just for the
    // call.
    return Generator(path, source).run();
}

std::vector<Mutant> tree_candidates(const std::filesystem::path& source_root) {
    const std::filesystem::path folder = source_root / kMutatedFolder;
    std::vector<std::string> names;
    std::error_code error;
    // A failed step ends the loop as well, so the check behind it tells a finished listing from a
    // broken one. A shortened list would drop mutants without notice.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".cpp" && entry->is_regular_file()) {
            names.push_back(entry->path().filename().string());
        }
    }
    if (error) {
        throw std::system_error(error, "cannot list " + folder.string());
    }
    // A directory is listed in no specified order; sorting gives the same candidates in the same
    // order from run to run.
    std::sort(names.begin(), names.end());
    std::vector<Mutant> candidates;
    for (const std::string& name : names) {
        // Relative to the source root and joined with "/", so keys do not depend on where the tree
        // lies.
        const std::string relative = std::string(kMutatedFolder) + "/" + name;
        // Files are handled one by one, so repeated keys are numbered per file; the path within
        // the key keeps different files apart.
        auto mutants = generate_mutants(relative, vc_testkit::read_existing_file(folder / name));
        candidates.insert(candidates.end(), std::make_move_iterator(mutants.begin()),
                          std::make_move_iterator(mutants.end()));
    }
    return candidates;
}

}  // namespace vc_mutation
