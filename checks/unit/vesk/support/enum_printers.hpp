#pragma once

#include <ostream>

#include "vesk/hook_idle.hpp"
#include "vesk/spool.hpp"

// How GoogleTest shows the tool's enums in a failure: by name, not as the bytes
// of the object. Every test that compares one includes this header, so each
// test program prints them one way.
namespace vesk {

void PrintTo(HookOutcome outcome, std::ostream* out);
void PrintTo(EnqueueResult result, std::ostream* out);

}  // namespace vesk
