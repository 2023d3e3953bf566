#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vesk {

// Everything the version-change notice says, taken from validated versions and from
// dates of the changelog ("unknown" when a version has no heading).
struct NoticeFacts {
    std::string old_version;
    std::string new_version;
    std::uint64_t step_count = 1;
    std::string old_date;
    std::string new_date;
};

// The one template of the notice; placeholders {old}, {new}, {step_count}, {old_date},
// {new_date}. $CLAUDE_PLUGIN_ROOT is written out for the assistant to resolve.
extern const std::string_view kVersionChangeNoticeTemplate;

// Replaces every {name} of `text_template` by values.at(name) in one pass (substituted
// text is not scanned again). A {name} without a value throws std::invalid_argument, so
// no placeholder can survive rendering.
[[nodiscard]] std::string render_template(
    std::string_view text_template, const std::map<std::string, std::string, std::less<>>& values);

class NoticeRenderer {
  public:
    virtual ~NoticeRenderer() = default;
    [[nodiscard]] virtual std::string render(const NoticeFacts& facts) const = 0;
};

class TemplateNoticeRenderer final : public NoticeRenderer {
  public:
    [[nodiscard]] std::string render(const NoticeFacts& facts) const override;
};

}  // namespace vesk
