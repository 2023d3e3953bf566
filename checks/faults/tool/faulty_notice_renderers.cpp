/*
 * Alters the notice either before rendering, by changing the facts, or afterwards, by replacing
 * text in the finished string. A replacement that finds nothing throws, so a variant cannot
 * silently turn into the real renderer.
 */
#include "faulty_notice_renderers.hpp"

#include <stdexcept>

namespace vc_faults {
namespace {

constexpr std::string_view kClosingTag = "</kvr-version-changelog>";

std::string replace_every(std::string text, const TextEdit& edit) {
    std::size_t at = text.find(edit.from);
    if (at == std::string::npos) {
        throw std::logic_error("the notice no longer contains \"" + edit.from + "\"");
    }
    while (at != std::string::npos) {
        text.replace(at, edit.from.size(), edit.to);
        // Continues behind the inserted text, so a replacement that contains its own search text,
        // as the added step count does with the closing tag, is not matched again.
        at = text.find(edit.from, at + edit.to.size());
    }
    return text;
}

}  // namespace

std::string EditingRenderer::render(const vesk::NoticeFacts& facts) const {
    std::string notice = inner().render(facts);
    // Edits run in order, each on the previous one's result.
    for (const TextEdit& edit : edits_) {
        notice = replace_every(std::move(notice), edit);
    }
    return notice;
}

std::string SwappingRenderer::render(const vesk::NoticeFacts& facts) const {
    vesk::NoticeFacts swapped = facts;
    std::swap(swapped.old_version, swapped.new_version);
    std::swap(swapped.old_date, swapped.new_date);
    return inner().render(swapped);
}

std::string UnflooredStepCountRenderer::render(const vesk::NoticeFacts& facts) const {
    // Filled by RememberingTally::steps(), which must therefore run before rendering.
    if (!memory_->unfloored_step_count) {
        throw std::logic_error("no unfloored step count was counted before rendering");
    }
    const std::string extra =
        "<step_count>" + std::to_string(*memory_->unfloored_step_count) + "</step_count>\n";
    return replace_every(inner().render(facts),
                         {std::string(kClosingTag), extra + std::string(kClosingTag)});
}

}  // namespace vc_faults
