/*
 * Builds the version change notice by filling the placeholders of a fixed template with the facts
 * of one transition. The renderer maps facts to placeholder names, and render_template copies the
 * text through and swaps in the values.
 */
#include "vesk/notice.hpp"

#include <algorithm>
#include <stdexcept>

namespace vesk {

// Each {name} here needs an entry in the map that TemplateNoticeRenderer::render builds, or
// rendering throws. The $CLAUDE_PLUGIN_ROOT parts are not placeholders and reach the reader as
// written.
const std::string_view kVersionChangeNoticeTemplate =
    R"(<kvr-version-changelog>
<old>{old}</old>
<old_date>{old_date}</old_date>
<new>{new}</new>
<new_date>{new_date}</new_date>
<step_count>{step_count}</step_count>
<changelog_path>$CLAUDE_PLUGIN_ROOT/CHANGELOG.md</changelog_path>
<instructions>
The plugin was updated from version {old} ({old_date}) to version {new} ({new_date}), {step_count} release step(s) according to its changelog.
Before you continue with anything else, ask the user whether they want to see what changed, offering exactly these three options:
1. "Yes, full changelog"
2. "Yes, highlights only"
3. "Skip"
For either "Yes" answer, read $CLAUDE_PLUGIN_ROOT/CHANGELOG.md and take the entries of the releases between {old} and {new}: show them in full for "Yes, full changelog", or sum up their most important changes in a few bullet points for "Yes, highlights only".
For "Skip", do not mention the update again.
</instructions>
</kvr-version-changelog>)";

namespace {

bool is_placeholder_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

}  // namespace

// Values go straight to the output and are not scanned again, so braces inside a value stay as
// they are.
std::string render_template(std::string_view text_template,
                            const std::map<std::string, std::string, std::less<>>& values) {
    std::string rendered;
    rendered.reserve(text_template.size());
    while (!text_template.empty()) {
        const auto open = text_template.find('{');
        rendered += text_template.substr(0, open);
        if (open == std::string_view::npos) {
            break;
        }
        text_template.remove_prefix(open);
        const auto close = text_template.find('}');
        const auto name = close == std::string_view::npos ? std::string_view{}
                                                          : text_template.substr(1, close - 1);
        // A brace that opens no valid name is plain text. Only that one character is consumed, so
        // a placeholder right behind it is still found: with old set to 1.2.0, "{{old}}" first
        // yields the name "{old", which is refused, and ends up as "{1.2.0}".
        if (!is_placeholder_name(name)) {
            rendered += '{';
            text_template.remove_prefix(1);
            continue;
        }
        const auto value = values.find(name);
        if (value == values.end()) {
            throw std::invalid_argument("template placeholder {" + std::string(name) +
                                        "} has no value");
        }
        rendered += value->second;
        text_template.remove_prefix(close + 1);
    }
    return rendered;
}

std::string TemplateNoticeRenderer::render(const NoticeFacts& facts) const {
    return render_template(kVersionChangeNoticeTemplate,
                           {
                               {"old", facts.old_version},
                               {"new", facts.new_version},
                               {"step_count", std::to_string(facts.step_count)},
                               {"old_date", facts.old_date},
                               {"new_date", facts.new_date},
                           });
}

}  // namespace vesk
