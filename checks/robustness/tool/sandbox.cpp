/*
 * Prepares the files a hook run reads and runs the vesk executable on them. A test lays out the
 * sandbox, takes environment() and may alter its copy, then hands it to run_vesk, which starts the
 * child and waits under a time limit. The layout methods are const because they change files below
 * the root, not the object.
 */
#include "sandbox.hpp"

#include <cstdlib>

#include <unistd.h>

#include <vc_testkit/child_run.hpp>

#ifndef VC_VESK_PATH
#error "the build must define VC_VESK_PATH"
#endif

namespace vc_robustness {

void Sandbox::make_perch(std::string_view perch_id, std::string_view session_id) const {
    // The perch records the pid of the test process, which stays alive for the whole run.
    vc_testkit::write_perch(perch_dir(perch_id), {perch_id, session_id, ::getpid()});
}

void Sandbox::lay_out_mismatch() const {
    make_perch();
    write_file(changelog(), kSixEntryChangelog);
    write_file(sentinel(), sentinel_text(kOldVersion));
}

Environment Sandbox::environment() const {
    const auto variables = vc_testkit::hook_environment(root(), kCurrentVersion);
    Environment environment(variables.begin(), variables.end());
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.emplace(name, value);
        }
    }
    return environment;
}

std::vector<std::string> vesk_argv(std::vector<std::string> arguments) {
    // The program path goes in front, as argv[0]; the caller's list is untouched because it was
    // taken by value.
    arguments.insert(arguments.begin(), VC_VESK_PATH);
    return arguments;
}

vc_process::Communication run_vesk(const std::vector<std::string>& arguments,
                                   const Environment& environment, std::string_view input,
                                   ClosedStreams closed) {
    vc_process::ChildProcess child = start_child(vesk_argv(arguments), environment, closed);
    return vc_testkit::finish_child(child, kChildTimeLimit, input);
}

}  // namespace vc_robustness
