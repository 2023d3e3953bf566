/*
 * Renders the update notice from a set of facts and searches the resulting text for fragments,
 * then pins the rules of the substitution function on small templates. The renderer checks look
 * for tags with their values already filled in, so they hold whatever the order or wording around
 * the fragments. The substitution checks compare whole strings, since there each brace that stays
 * or goes matters.
 */
#include "vesk/notice.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const NoticeFacts kReferenceFacts{
    .old_version = "1.10.9",
    .new_version = "1.10.10",
    .step_count = 1,
    .old_date = "2026-05-15",
    .new_date = "2026-05-16",
};

TEST(TemplateNoticeRenderer, HoldsEveryFragmentTheReferenceNoticeRequires) {
    const std::string notice = TemplateNoticeRenderer{}.render(kReferenceFacts);
    for (const std::string_view required :
         {"<kvr-version-changelog>", "</kvr-version-changelog>", "<old>1.10.9</old>",
          "<new>1.10.10</new>", "<step_count>1</step_count>",
          "<changelog_path>$CLAUDE_PLUGIN_ROOT/CHANGELOG.md</changelog_path>",
          "\"Yes, full changelog\"", "\"Yes, highlights only\"", "\"Skip\"",
          "read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md", "<old_date>2026-05-15</old_date>",
          "<new_date>2026-05-16</new_date>"}) {
        EXPECT_NE(notice.find(required), std::string::npos) << "missing " << required << " in\n"
                                                            << notice;
    }
}

TEST(TemplateNoticeRenderer, LeavesNoPlaceholderAndNoInitSignoffEvent) {
    const std::string notice = TemplateNoticeRenderer{}.render(kReferenceFacts);
    for (const std::string_view placeholder :
         {"{old}", "{new}", "{step_count}", "{old_date}", "{new_date}"}) {
        EXPECT_EQ(notice.find(placeholder), std::string::npos) << placeholder;
    }
    // The absence check runs on a lower-cased copy, so the event is found in whatever letter case
    // it is written.
    std::string lower = notice;
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(lower.find("<event type=\"init_signoff\""), std::string::npos);
}

TEST(TemplateNoticeRenderer, CarriesEachFactItWasGiven) {
    const NoticeFacts facts{
        .old_version = "3.1.4-rc.1",
        .new_version = "27.18.28+b1",
        .step_count = 42,
        .old_date = "unknown",
        .new_date = "2031-12-31",
    };
    const std::string notice = TemplateNoticeRenderer{}.render(facts);
    for (const std::string_view fragment :
         {"<old>3.1.4-rc.1</old>", "<new>27.18.28+b1</new>", "<step_count>42</step_count>",
          "<old_date>unknown</old_date>", "<new_date>2031-12-31</new_date>"}) {
        EXPECT_NE(notice.find(fragment), std::string::npos) << fragment << " in\n" << notice;
    }
}

TEST(RenderTemplate, SubstitutesEveryOccurrenceInOnePass) {
    // An inserted value is not scanned again: {a} becomes the text "{b_c}" and stays so, while the
    // {b_c} of the template itself becomes "x".
    EXPECT_EQ(render_template("{a} and {a}, then {b_c}", {{"a", "{b_c}"}, {"b_c", "x"}}),
              "{b_c} and {b_c}, then x");
}

TEST(RenderTemplate, KeepsBracesThatAreNoPlaceholder) {
    // In "{{a}" the first brace is text and the scan goes on at the second, which gives "{1". The
    // last brace has no partner and stays.
    EXPECT_EQ(render_template("{ a } {A} {} {a-b} {{a} {", {{"a", "1"}}),
              "{ a } {A} {} {a-b} {1 {");
}

TEST(RenderTemplate, APlaceholderNameIsLowerCaseLettersAndUnderscores) {
    // '`' and '{' sit just outside 'a' to 'z'; an unmatched brace is text.
    EXPECT_EQ(
        render_template(
            "{a}{z}{_}{a_z} {`} {{} {0} {a",
            {{"a", "1"}, {"z", "2"}, {"_", "3"}, {"a_z", "4"}, {"`", "x"}, {"{", "x"}, {"0", "x"}}),
        "1234 {`} {{} {0} {a");
}

TEST(RenderTemplate, RefusesAPlaceholderWithoutValue) {
    // {old} has a value and {new} has none, so one missing name is enough to throw instead of
    // returning a half-filled text.
    EXPECT_THROW((void)render_template("<old>{old}</old><new>{new}</new>", {{"old", "1.0.0"}}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace vesk
