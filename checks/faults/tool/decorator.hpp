#pragma once

#include <memory>
#include <utility>

namespace vc_faults {

// A collaborator of the tool that wraps the real one of its interface and
// changes one thing about it; what it leaves alone it hands to inner().
template <class Interface>
class Decorator : public Interface {
  public:
    explicit Decorator(std::unique_ptr<const Interface> inner) : inner_(std::move(inner)) {}

  protected:
    [[nodiscard]] const Interface& inner() const { return *inner_; }

  private:
    std::unique_ptr<const Interface> inner_;
};

}  // namespace vc_faults
