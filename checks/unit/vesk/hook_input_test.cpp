/*
 * Runs the hook input parser over two tables of documents: one it must accept, checking the
 * session id and stop flag it yields, and one it must refuse by throwing InvalidHookInput with a
 * non-empty message.
 */
#include "vesk/hook_input.hpp"

#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

namespace vesk {
namespace {

struct ValidInputCase {
    std::string document;
    // Empty when the key is absent and also when its value is an empty string, as the last row
    // expects.
    std::optional<std::string> session_id;
    bool stop_hook_active;
};

// GoogleTest finds this by argument-dependent lookup; PrintToString quotes and escapes the
// document, so a trailing newline shows up in a failure message.
void PrintTo(const ValidInputCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.document);
}

class ValidHookInput : public ::testing::TestWithParam<ValidInputCase> {};

TEST_P(ValidHookInput, YieldsSessionAndFlag) {
    const auto& [document, session_id, stop_hook_active] = GetParam();
    const HookInput input = JsonHookInputParser{}.parse(document);
    EXPECT_EQ(input.session_id, session_id) << document;
    EXPECT_EQ(input.stop_hook_active, stop_hook_active) << document;
}

// An absent flag reads as false, unknown keys are ignored, and whitespace around the object is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidHookInput,
    ::testing::Values(ValidInputCase{R"({"session_id":"test-session"})", "test-session", false},
                      ValidInputCase{R"({"session_id":"test-session","stop_hook_active":true})",
                                     "test-session", true},
                      ValidInputCase{R"({"session_id":"s","stop_hook_active":false})", "s", false},
                      ValidInputCase{"{}", std::nullopt, false},
                      ValidInputCase{R"({"stop_hook_active":true})", std::nullopt, true},
                      ValidInputCase{
                          R"( {"transcript_path":"/t","hook_event_name":"Stop","session_id":"x"} )",
                          "x", false},
                      ValidInputCase{"{\"session_id\":\"\"}\n", std::nullopt, false}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.document); });

class InvalidHookInputDocument : public ::testing::TestWithParam<std::string> {};

TEST_P(InvalidHookInputDocument, IsRefusedWithAReason) {
    // Only InvalidHookInput is caught: any other exception type escapes the body and fails the
    // test.
    try {
        (void)JsonHookInputParser{}.parse(GetParam());
        ADD_FAILURE() << "accepted " << GetParam();
    } catch (const InvalidHookInput& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
}

// Values are not coerced: the flag refuses "true" and 1, and an explicit null is refused for
// either key although leaving the key out is accepted. In the last row \xc3 opens a two-byte UTF-8
// sequence that \x28 cannot continue, so well-formed JSON around a malformed string is refused
// too.
INSTANTIATE_TEST_SUITE_P(Table, InvalidHookInputDocument,
                         ::testing::Values("", "   ", "not json", "[]", R"("session")", "null",
                                           "true", R"({"session_id":"s")", R"({"session_id":42})",
                                           R"({"session_id":null})", R"({"session_id":["s"]})",
                                           R"({"session_id":"s","stop_hook_active":"true"})",
                                           R"({"session_id":"s","stop_hook_active":1})",
                                           R"({"session_id":"s","stop_hook_active":null})",
                                           "\xff\xfe\x00\x01", "{\"session_id\":\"\xc3\x28\"}"),
                         [](const auto& row) {
                             return vc_testkit::case_name(row.index, row.param);
                         });

}  // namespace
}  // namespace vesk
