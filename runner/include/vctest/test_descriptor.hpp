#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string_view>

namespace vctest {

enum class TestKind { unit, integration, doctest, unclassified };

// What a test is expected to do when it fails on purpose.
struct ExpectedFailure {
    enum class Mode { none, any, with_message };
    Mode mode = Mode::none;
    std::string_view message_contains{};
};

// Where a test's name stands in its source file, 1-based.
struct SourcePosition {
    std::string_view file;
    unsigned start_line = 0;
    unsigned start_column = 0;
    unsigned end_line = 0;
    unsigned end_column = 0;
};

using TestBody = void (*)();

// One registry record. Static and never changed at run time.
struct TestDescriptor {
    std::string_view name;
    bool ignored = false;
    std::optional<std::string_view> ignore_message{};
    SourcePosition source{};
    ExpectedFailure expected_failure{};
    bool compile_only = false;
    bool build_but_do_not_run = false;
    TestKind kind = TestKind::integration;
    TestBody body = nullptr;
};

using Registry = std::span<const TestDescriptor* const>;

// The position of a name that follows `prefix_length` characters after the
// start of the line `where` names: registration macros stand at the start of
// their line. Only the line is taken from `where`, because compilers disagree
// on the column they report inside a macro expansion.
constexpr SourcePosition name_position(std::source_location where, std::string_view name,
                                       unsigned prefix_length) {
    const unsigned column = 1 + prefix_length;
    return SourcePosition{where.file_name(), where.line(), column, where.line(),
                          column + static_cast<unsigned>(name.size())};
}

}  // namespace vctest

// Defines an integration test: a plain function without arguments or result,
// and its descriptor `<name>_descriptor`, whose source position is that of the
// name inside this macro call.
#define VCTEST_INTEGRATION_TEST(test_name)                                             \
    void test_name();                                                                  \
    extern const ::vctest::TestDescriptor test_name##_descriptor;                      \
    constinit const ::vctest::TestDescriptor test_name##_descriptor{                   \
        .name = #test_name,                                                            \
        .source = ::vctest::name_position(std::source_location::current(), #test_name, \
                                          sizeof("VCTEST_INTEGRATION_TEST(") - 1),     \
        .kind = ::vctest::TestKind::integration,                                       \
        .body = &test_name,                                                            \
    };                                                                                 \
    void test_name()
