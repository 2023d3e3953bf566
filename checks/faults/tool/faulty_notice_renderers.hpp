#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decorator.hpp"
#include "run_memory.hpp"
#include "vesk/notice.hpp"

// Renderers whose notice text has regressed in one way.
namespace vc_faults {

struct TextEdit {
    std::string from;
    std::string to;
};

// The real notice with each edit applied to every occurrence of its `from`. An edit whose
// text does not occur throws: the notice changed, and the variant no longer has its fault.
class EditingRenderer final : public Decorator<vesk::NoticeRenderer> {
  public:
    EditingRenderer(std::unique_ptr<const vesk::NoticeRenderer> inner, std::vector<TextEdit> edits)
        : Decorator(std::move(inner)), edits_(std::move(edits)) {}
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;

  private:
    std::vector<TextEdit> edits_;
};

// The old and the new version (and their dates) trade places.
class SwappingRenderer final : public Decorator<vesk::NoticeRenderer> {
  public:
    using Decorator::Decorator;
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;
};

// Adds a second step_count element carrying the unfloored count from the run's memory.
class UnflooredStepCountRenderer final : public Decorator<vesk::NoticeRenderer> {
  public:
    UnflooredStepCountRenderer(std::unique_ptr<const vesk::NoticeRenderer> inner,
                               std::shared_ptr<const RunMemory> memory)
        : Decorator(std::move(inner)), memory_(std::move(memory)) {}
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;

  private:
    std::shared_ptr<const RunMemory> memory_;
};

}  // namespace vc_faults
