#pragma once

#include <filesystem>

#include "vesk/perch.hpp"

namespace vesk {

// Work done for the perch at the end of an idle turn in which no notice was emitted.
class Companion {
  public:
    virtual ~Companion() = default;
    // Throws when the work cannot be done.
    virtual void after_idle_turn(const Perch& perch,
                                 const std::filesystem::path& veskery) const = 0;
};

// The echo-commune step. A live perch is paired with a psyche perch named
// "<live id>-psyche"; when the live session's turn is done, the psyche side is told so by
// the marker file .more-done in the psyche perch (created, or its time stamp renewed).
// Perches of other modes, or a live perch without its psyche perch, need nothing.
class EchoCommuneCompanion final : public Companion {
  public:
    void after_idle_turn(const Perch& perch, const std::filesystem::path& veskery) const override;
};

}  // namespace vesk
