/*
 * Specifies which small source changes the generator proposes and how each is identified and
 * applied. Most tests feed a snippet to generate_mutants and compare position, replaced bytes and
 * replacement with a table, where the snippets that must yield nothing matter as much as the
 * others. The key tests then show that a key survives edits above its line and tells repeated
 * lines apart. The last two tests run over the real sources, checking that keys are unique and
 * that applying a mutant leaves the bytes around it alone.
 */
#include "vc_mutation/mutant_generator.hpp"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>
#include <vc_testkit/file_io.hpp>

namespace vc_mutation {
namespace {

constexpr std::string_view kPath = "vesk/src/snippet.cpp";

// One expected mutant: where it starts, the bytes it replaces and what replaces them.
struct Expected {
    Operator kind;
    std::size_t line;
    // Line and column both count from 1. The column is that of the first replaced byte, or of the
    // insertion point when nothing is replaced.
    std::size_t column;
    std::string replaced;
    std::string replacement;

    // The comparison covers all five fields and lets gtest compare whole vectors of expected
    // mutants.
    bool operator==(const Expected&) const = default;
};

// PrintToString quotes and escapes the texts, so an empty replacement and the line break inside a
// condition spanning two lines stay visible in a failure message.
void PrintTo(const Expected& expected, std::ostream* out) {
    *out << operator_name(expected.kind) << " " << expected.line << ":" << expected.column << " "
         << ::testing::PrintToString(expected.replaced) << " -> "
         << ::testing::PrintToString(expected.replacement);
}

struct GeneratorCase {
    std::string description;
    std::string source;
    std::vector<Operator> operators;  // the operators the case looks at; empty: all of them
    std::vector<Expected> expected;   // in offset order
};

void PrintTo(const GeneratorCase& c, std::ostream* out) { *out << c.description; }

// Runs the generator and keeps the mutants of the operators the case asks for, in the order they
// were generated. Without this filter a case about one operator would have to list the constants,
// calls and early returns of its snippet as well.
std::vector<Expected> produced(const GeneratorCase& c) {
    std::vector<Expected> mutants;
    for (const Mutant& mutant : generate_mutants(kPath, c.source)) {
        if (c.operators.empty() ||
            std::find(c.operators.begin(), c.operators.end(), mutant.kind) != c.operators.end()) {
            // The replaced text is cut from the source by offset and length instead of being taken
            // from the mutant. A wrong offset or length therefore shows up as wrong text, even
            // when line and column are right.
            mutants.push_back(Expected{mutant.kind, mutant.line, mutant.column,
                                       c.source.substr(mutant.offset, mutant.length),
                                       mutant.replacement});
        }
    }
    return mutants;
}

class MutantsOfASnippet : public ::testing::TestWithParam<GeneratorCase> {};

// The vectors are compared as a whole, so a missing mutant, an extra one or a different order
// fails. Where two mutants share an offset, as with a constant, plus one comes before minus one.
TEST_P(MutantsOfASnippet, AreExactlyTheExpectedOnes) {
    EXPECT_EQ(produced(GetParam()), GetParam().expected) << GetParam().source;
}

// Each operator swaps with one partner: < with <=, > with >=, and == with !=. Angle brackets of
// templates, shifts, -> and <=> contain the same characters but must yield nothing.
constexpr Operator kRelational = Operator::relational_swap;
// The condition is wrapped as !(...), parentheses included, because a bare ! would bind to the
// first operand of "a > 2 && a < 9" alone. With an initializer only the part after the semicolon
// is wrapped: "const auto x = h(a); x > 1" becomes "const auto x = h(a); !(x > 1)". A condition
// that declares a variable is left, since a declaration cannot be put inside an expression.
constexpr Operator kIfNegated = Operator::if_negated;
// && and || turn into each other. The && of "T&& x" and "auto&& y" is a reference and not an
// operator, so those stay.
constexpr Operator kLogical = Operator::logical_swap;
// The result keeps the base, the spelling of the prefix and the suffix: 0x0f becomes 0x10, 0XFFu
// grows a digit to 0X100u, octal 010 becomes 011 and 10ms becomes 11ms. Floating-point, binary and
// digit-separated literals are left, as are digits that belong to a name.
constexpr Operator kPlusOne = Operator::constant_plus_one;
// Octal 010 is eight, so one less is written 07. A 0 becomes -1, except in "-0", which has a
// plus-one mutant only: putting -1 there would give "--1", which reads as a decrement of a literal
// and does not compile.
constexpr Operator kMinusOne = Operator::constant_minus_one;
// Removes the statement with its semicolon, and only if it is a plain call on one line whose
// result is not used. Calls in a return, an assignment or an initializer stay, as do chained calls
// such as "g(11).h();", calls split over two lines, casts, and declarations like "Thing t(10);"
// that merely look like calls.
constexpr Operator kCallRemoved = Operator::call_removed;
// An insertion, so the replaced text is empty and the column is the one just after the opening
// brace: "void a() {" is ten characters long and gives column 11. Void functions, constructors and
// destructors get " return;", others " return {};". Functions returning a reference are left,
// because {} names no object that could be referred to. An empty body is left too, since returning
// from it at once changes nothing.
constexpr Operator kEarlyReturn = Operator::early_return;
// Applies only where the literal is the whole returned expression, so "return true && a;" is left.
constexpr Operator kBoolSwap = Operator::return_bool_swap;

INSTANTIATE_TEST_SUITE_P(
    Table, MutantsOfASnippet,
    ::testing::Values(
        GeneratorCase{"each relational operator swaps with its partner",
                      "bool f(int a, int b) {\n"
                      "    return a < b || a <= b || a > b || a >= b || a == b || a != b;\n"
                      "}\n",
                      {kRelational},
                      {{kRelational, 2, 14, "<", "<="},
                       {kRelational, 2, 23, "<=", "<"},
                       {kRelational, 2, 33, ">", ">="},
                       {kRelational, 2, 42, ">=", ">"},
                       {kRelational, 2, 52, "==", "!="},
                       {kRelational, 2, 62, "!=", "=="}}},
        GeneratorCase{"templates, shifts, arrows and the spaceship are not relational",
                      "template <typename T>\n"
                      "std::vector<std::vector<int>> g(T* p) {\n"
                      "    std::cout << p->x >> 2;\n"
                      "    auto c = a <=> b;\n"
                      "    return std::vector<std::vector<int>>{};\n"
                      "}\n",
                      {kRelational, kLogical},
                      {}},
        GeneratorCase{"&& and || swap; T&& and auto&& are left",
                      "void h(T&& x, bool a, bool b) {\n"
                      "    auto&& y = x;\n"
                      "    use(a && b, a || b);\n"
                      "}\n",
                      {kLogical, kRelational},
                      {{kLogical, 3, 11, "&&", "||"}, {kLogical, 3, 19, "||", "&&"}}},
        GeneratorCase{"comments, strings, raw strings and characters are never changed",
                      "int k() {\n"
                      "    // a < b && c || 1; g(2); if (x) {}\n"
                      "    /* a < b\n"
                      "       && 2 */\n"
                      "    const char* s = \"a < b && 3 || if (x) f(1);\";\n"
                      "    const char* r = R\"x(a < b && 4 )\" if (y) return true;)x\";\n"
                      "    char c = '<';\n"
                      "    return 0;\n"
                      "}\n",
                      {},
                      {{kEarlyReturn, 1, 10, "", " return {};"},
                       {kPlusOne, 8, 12, "0", "1"},
                       {kMinusOne, 8, 12, "0", "-1"}}},
        GeneratorCase{"preprocessor lines are skipped, continuations included",
                      "#include <vector>\n"
                      "#define LIMIT(a) ((a) < 10 && (a) > 2)\n"
                      "#if VALUE > 3\n"
                      "#endif\n"
                      "#define M(a) \\\n"
                      "    if (a < 1) f(a);\n"
                      "int z = 5;\n",
                      {},
                      {{kPlusOne, 7, 9, "5", "6"}, {kMinusOne, 7, 9, "5", "4"}}},
        GeneratorCase{"integer constants in decimal, hex and octal, suffixes kept",
                      "void f() {\n"
                      "    g(0, 7, 0x0f, 0XFFu, 010, 42ULL, 10ms, -0);\n"
                      "}\n",
                      {kPlusOne, kMinusOne},
                      {{kPlusOne, 2, 7, "0", "1"},
                       {kMinusOne, 2, 7, "0", "-1"},
                       {kPlusOne, 2, 10, "7", "8"},
                       {kMinusOne, 2, 10, "7", "6"},
                       {kPlusOne, 2, 13, "0x0f", "0x10"},
                       {kMinusOne, 2, 13, "0x0f", "0x0e"},
                       {kPlusOne, 2, 19, "0XFFu", "0X100u"},
                       {kMinusOne, 2, 19, "0XFFu", "0XFEu"},
                       {kPlusOne, 2, 26, "010", "011"},
                       {kMinusOne, 2, 26, "010", "07"},
                       {kPlusOne, 2, 31, "42ULL", "43ULL"},
                       {kMinusOne, 2, 31, "42ULL", "41ULL"},
                       {kPlusOne, 2, 38, "10ms", "11ms"},
                       {kMinusOne, 2, 38, "10ms", "9ms"},
                       {kPlusOne, 2, 45, "0", "1"}}},
        GeneratorCase{"floats, separators, binary and digits inside names are left",
                      "void f() {\n"
                      "    g(1.5, 2e3, .5, 0x1p3, 1'000, 0b101, 3.f, 1e-5);\n"
                      "    int x2 = y3 + kMax4 + u8\"9\"[i];\n"
                      "}\n",
                      {kPlusOne, kMinusOne},
                      {}},
        GeneratorCase{"if conditions negated: multi-line, constexpr, after an initializer",
                      "void f(int a) {\n"
                      "    if (a) {\n"
                      "        g();\n"
                      "    } else if (a > 2 &&\n"
                      "               a < 9) {\n"
                      "        g();\n"
                      "    }\n"
                      "    if constexpr (kOn) {\n"
                      "    }\n"
                      "    if (const auto x = h(a); x > 1) {\n"
                      "    }\n"
                      "    if (auto* p = find(a)) {\n"
                      "    }\n"
                      "}\n",
                      {kIfNegated},
                      {{kIfNegated, 2, 9, "a", "!(a)"},
                       {kIfNegated, 4, 16, "a > 2 &&\n               a < 9",
                        "!(a > 2 &&\n               a < 9)"},
                       {kIfNegated, 8, 19, "kOn", "!(kOn)"},
                       {kIfNegated, 10, 30, "x > 1", "!(x > 1)"}}},
        GeneratorCase{"one-line call statements removed, nothing that only looks like one",
                      "void f(Thing& obj, Thing* p) {\n"
                      "    g(1);\n"
                      "    obj.h(2);\n"
                      "    ns::k(3);\n"
                      "    p->m(4);\n"
                      "    ::close(5);\n"
                      "    a.b.c(6);\n"
                      "    return g(7);\n"
                      "    int x = g(8);\n"
                      "    x = g(9);\n"
                      "    Thing t(10);\n"
                      "    g(11).h();\n"
                      "    g(12,\n"
                      "      13);\n"
                      "    if (x) {\n"
                      "        g(14);\n"
                      "    }\n"
                      "    auto l = [] { g(15); };\n"
                      "    static_cast<void>(g(16));\n"
                      "    std::get<0>(t);\n"
                      "    const auto y =\n"
                      "        g(17);\n"
                      "    while (x) {\n"
                      "    }\n"
                      "}\n",
                      {kCallRemoved},
                      {{kCallRemoved, 2, 5, "g(1);", ""},
                       {kCallRemoved, 3, 5, "obj.h(2);", ""},
                       {kCallRemoved, 4, 5, "ns::k(3);", ""},
                       {kCallRemoved, 5, 5, "p->m(4);", ""},
                       {kCallRemoved, 6, 5, "::close(5);", ""},
                       {kCallRemoved, 7, 5, "a.b.c(6);", ""},
                       {kCallRemoved, 16, 9, "g(14);", ""},
                       {kCallRemoved, 18, 19, "g(15);", ""}}},
        GeneratorCase{"declarations in a class are no calls",
                      "class C {\n"
                      "  public:\n"
                      "    C(int x);\n"
                      "    explicit C(const C&) = delete;\n"
                      "    void g();\n"
                      "};\n",
                      {kCallRemoved, kEarlyReturn},
                      {}},
        GeneratorCase{"early returns fit the signature; references, empty bodies and "
                      "lambdas are left",
                      "void a() {\n"
                      "    g();\n"
                      "}\n"
                      "int b() { return c; }\n"
                      "Foo::Foo(int x) : x_(x) {\n"
                      "    g();\n"
                      "}\n"
                      "Foo::~Foo() {\n"
                      "    g();\n"
                      "}\n"
                      "const std::string& name() const {\n"
                      "    return name_;\n"
                      "}\n"
                      "std::string& Foo::text() {\n"
                      "    return text_;\n"
                      "}\n"
                      "void empty() {}\n"
                      "auto trailing() -> void {\n"
                      "    g();\n"
                      "}\n"
                      "class C {\n"
                      "  public:\n"
                      "    explicit C(int) { g(); }\n"
                      "    [[nodiscard]] static std::optional<int> get() {\n"
                      "        return c;\n"
                      "    }\n"
                      "    operator bool() const { return c; }\n"
                      "    void operator()(int a) const {\n"
                      "        g(a);\n"
                      "    }\n"
                      "};\n"
                      "namespace n {\n"
                      "std::vector<int> v{c, d};\n"
                      "auto lambda = [](int a) {\n"
                      "    return a;\n"
                      "};\n"
                      "}  // namespace n\n",
                      {kEarlyReturn},
                      {{kEarlyReturn, 1, 11, "", " return;"},
                       {kEarlyReturn, 4, 10, "", " return {};"},
                       {kEarlyReturn, 5, 26, "", " return;"},
                       {kEarlyReturn, 8, 14, "", " return;"},
                       {kEarlyReturn, 18, 26, "", " return;"},
                       {kEarlyReturn, 23, 22, "", " return;"},
                       {kEarlyReturn, 24, 52, "", " return {};"},
                       {kEarlyReturn, 27, 28, "", " return {};"},
                       {kEarlyReturn, 28, 35, "", " return;"}}},
        GeneratorCase{"return true and return false swap, other returns are left",
                      "bool f(bool a) {\n"
                      "    if (a) {\n"
                      "        return true;\n"
                      "    }\n"
                      "    if (!a) {\n"
                      "        return true && a;\n"
                      "    }\n"
                      "    return false;\n"
                      "}\n",
                      {kBoolSwap},
                      {{kBoolSwap, 3, 16, "true", "false"}, {kBoolSwap, 8, 12, "false", "true"}}}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.description); });

// Keeps the order of the mutants and any repeated keys, so the size of the result equals the
// number of mutants.
std::vector<std::string> keys_of(const std::vector<Mutant>& mutants) {
    std::vector<std::string> keys;
    for (const Mutant& mutant : mutants) {
        keys.push_back(mutant.key);
    }
    return keys;
}

constexpr std::string_view kTwoLines =
    "bool f(int a) {\n"
    "    return a < 1;\n"
    "}\n";

TEST(MutantKeys, NameThePathOperatorColumnAndTrimmedLine) {
    const std::vector<Mutant> mutants = generate_mutants(kPath, kTwoLines);
    const auto relational = std::find_if(mutants.begin(), mutants.end(), [](const Mutant& m) {
        return m.kind == Operator::relational_swap;
    });
    // Stops the test when no such mutant was found, since the lines below dereference the
    // iterator.
    ASSERT_NE(relational, mutants.end());
    // The key holds the column but no line number, and the line text without its indentation. The
    // column still counts the indentation: four spaces and "return a " put the operator in column
    // 14. Re-indenting a line therefore changes its keys.
    EXPECT_EQ(relational->key, "vesk/src/snippet.cpp|relational-swap|14|return a < 1;");
    EXPECT_EQ(relational->line, 2U);
    EXPECT_EQ(relational->original_line, "return a < 1;");
    EXPECT_EQ(relational->changed_line, "return a <= 1;");
}

// This is what lets the list of equivalent mutants outlive edits elsewhere in a file. Were the
// line number part of the key, adding a line at the top would make the entries below it stale.
TEST(MutantKeys, StayTheSameWhenLinesAreInsertedAbove) {
    const std::vector<Mutant> before = generate_mutants(kPath, kTwoLines);
    const std::vector<Mutant> after =
        generate_mutants(kPath, "// a new comment\nint added = 3;\n\n" + std::string(kTwoLines));
    const std::vector<std::string> old_keys = keys_of(before);
    const std::vector<std::string> new_keys = keys_of(after);
    for (const Mutant& mutant : before) {
        const auto same = std::find_if(after.begin(), after.end(),
                                       [&](const Mutant& m) { return m.key == mutant.key; });
        ASSERT_NE(same, after.end()) << mutant.key;
        // The inserted text is a comment, a declaration and a blank line, so each old mutant moves
        // down by three while its key stays.
        EXPECT_EQ(same->line, mutant.line + 3) << mutant.key;
        EXPECT_EQ(same->replacement, mutant.replacement) << mutant.key;
    }
    // The constant 3 gives a plus-one and a minus-one mutant, and the comment and blank line give
    // none, so four keys become six.
    EXPECT_EQ(new_keys.size(), old_keys.size() + 2) << "the two mutants of `int added = 3;`";
}

// Path, operator, column and text are the same on these three lines, so only a counter can tell
// the mutants apart. The first keeps the bare key, and the later ones get #2 and #3 from top to
// bottom. Inserting another equal line above them thus shifts which mutant a numbered key means.
TEST(MutantKeys, RepeatedLinesAreNumberedInOrder) {
    const std::vector<Mutant> mutants = generate_mutants(kPath,
                                                         "void f(int a) {\n"
                                                         "    g(a < b);\n"
                                                         "    g(a < b);\n"
                                                         "    g(a < b);\n"
                                                         "}\n");
    std::vector<std::string> relational;
    for (const Mutant& mutant : mutants) {
        // Each of these lines also holds a removable call. Its key has another operator name, so
        // it is filtered out here.
        if (mutant.kind == Operator::relational_swap) {
            relational.push_back(mutant.key);
        }
    }
    const std::string key = "vesk/src/snippet.cpp|relational-swap|9|g(a < b);";
    EXPECT_EQ(relational, (std::vector<std::string>{key, key + "#2", key + "#3"}));
}

// The sources the driver mutates: their keys must name one mutant each, so the list of
// equivalent mutants can say which it means.
TEST(CheckedInSources, HaveMutantsOfEveryOperatorWithUniqueKeys) {
    const std::vector<Mutant> candidates = tree_candidates(VC_SOURCE_DIR);
    std::set<std::string> keys;
    std::set<Operator> kinds;
    for (const Mutant& mutant : candidates) {
        // insert reports false in second when the key was there already, which catches two mutants
        // sharing one key across the whole tree.
        EXPECT_TRUE(keys.insert(mutant.key).second) << "repeated key " << mutant.key;
        kinds.insert(mutant.kind);
        EXPECT_TRUE(mutant.path.starts_with("vesk/src/")) << mutant.key;
        // Equal texts would mean a mutant that changes nothing and that no test could ever detect.
        EXPECT_NE(mutant.original_line, mutant.changed_line) << mutant.key;
    }
    // One for each of the eight operators named by the constants above. The sources must offer at
    // least one place for each, so removing the last such place from them fails here, as does a
    // ninth operator that finds a candidate.
    EXPECT_EQ(kinds.size(), 8U);
}

// Guards the offsets: they were computed when the tree was scanned and are applied here to the
// file read again from disk, so both must see the same bytes.
TEST(CheckedInSources, EachMutantChangesOnlyItsOwnBytes) {
    const std::filesystem::path root = VC_SOURCE_DIR;
    for (const Mutant& mutant : tree_candidates(root)) {
        const std::string source = vc_testkit::read_existing_file(root / mutant.path);
        const std::string mutated = apply_mutant(mutant, source);
        EXPECT_EQ(mutated.substr(0, mutant.offset), source.substr(0, mutant.offset)) << mutant.key;
        // The tail starts at different places in the two texts because a replacement may differ in
        // length from what it replaces. For < turned into <=, the source resumes one byte after
        // the offset and the mutated text two bytes after it. For an early return the length is 0,
        // so the source resumes at the offset itself.
        EXPECT_EQ(mutated.substr(mutant.offset + mutant.replacement.size()),
                  source.substr(mutant.offset + mutant.length))
            << mutant.key;
    }
}

}  // namespace
}  // namespace vc_mutation
