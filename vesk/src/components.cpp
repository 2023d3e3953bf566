/*
 * Picks the concrete class behind each part the commands work with and returns them together,
 * newly made on every call.
 */
#include "vesk/components.hpp"

namespace vesk {

Components make_default_components() {
    // Designated initializers must keep the order in which Components declares its members.
    return Components{
        .environment = std::make_unique<ProcessEnvironment>(),
        .hook_input_parser = std::make_unique<JsonHookInputParser>(),
        .perch_resolver = std::make_unique<DirectoryPerchResolver>(),
        .sentinel_store = std::make_unique<FileSentinelStore>(),
        .step_counter = std::make_unique<ChangelogStepCounter>(),
        .notice_renderer = std::make_unique<TemplateNoticeRenderer>(),
        .spool = std::make_unique<SqliteSpool>(),
        .companion = std::make_unique<EchoCommuneCompanion>(),
    };
}

}  // namespace vesk
