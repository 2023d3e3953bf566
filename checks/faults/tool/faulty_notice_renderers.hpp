#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
class EditingRenderer final : public vesk::NoticeRenderer {
  public:
    EditingRenderer(std::unique_ptr<const vesk::NoticeRenderer> inner, std::vector<TextEdit> edits)
        : inner_(std::move(inner)), edits_(std::move(edits)) {}
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;

  private:
    std::unique_ptr<const vesk::NoticeRenderer> inner_;
    std::vector<TextEdit> edits_;
};

// The old and the new version (and their dates) trade places.
class SwappingRenderer final : public vesk::NoticeRenderer {
  public:
    explicit SwappingRenderer(std::unique_ptr<const vesk::NoticeRenderer> inner)
        : inner_(std::move(inner)) {}
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;

  private:
    std::unique_ptr<const vesk::NoticeRenderer> inner_;
};

// Adds a second step_count element carrying the unfloored count from the run's memory.
class UnflooredStepCountRenderer final : public vesk::NoticeRenderer {
  public:
    UnflooredStepCountRenderer(std::unique_ptr<const vesk::NoticeRenderer> inner,
                               std::shared_ptr<const RunMemory> memory)
        : inner_(std::move(inner)), memory_(std::move(memory)) {}
    [[nodiscard]] std::string render(const vesk::NoticeFacts& facts) const override;

  private:
    std::unique_ptr<const vesk::NoticeRenderer> inner_;
    std::shared_ptr<const RunMemory> memory_;
};

}  // namespace vc_faults
