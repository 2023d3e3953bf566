#pragma once

#include <memory>

#include "vesk/companion.hpp"
#include "vesk/environment.hpp"
#include "vesk/hook_input.hpp"
#include "vesk/notice.hpp"
#include "vesk/perch.hpp"
#include "vesk/sentinel.hpp"
#include "vesk/spool.hpp"
#include "vesk/step_counter.hpp"

namespace vesk {

// The collaborators of the commands. make_default_components() wires the real ones; a
// test build can swap exactly one before handing the set to run_cli.
struct Components {
    std::unique_ptr<const Environment> environment;
    std::unique_ptr<const HookInputParser> hook_input_parser;
    std::unique_ptr<const PerchResolver> perch_resolver;
    std::unique_ptr<const SentinelStore> sentinel_store;
    std::unique_ptr<const StepCounter> step_counter;
    std::unique_ptr<const NoticeRenderer> notice_renderer;
    std::unique_ptr<const Spool> spool;
    std::unique_ptr<const Companion> companion;
};

[[nodiscard]] Components make_default_components();

}  // namespace vesk
