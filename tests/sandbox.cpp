/*
 * Picks a base directory, creates the temporary directory there and registers it with the runner.
 * The constructor takes its directory from the helper, so an OS error reaches the test as a
 * failure at the caller's `where`. Both failure calls are relied on not to return.
 */
#include "sandbox.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "file_io.hpp"

namespace vc_suite {
namespace {

vc_common::TemporaryDirectory sandbox_directory(std::string_view prefix,
                                                std::source_location where) {
    std::error_code error;
    // A build engine's TEST_TMPDIR, when it gives one, else the system's.
    const char* engine_temp = std::getenv("TEST_TMPDIR");
    const std::filesystem::path base = (engine_temp != nullptr && *engine_temp != '\0')
                                           ? std::filesystem::path(engine_temp)
                                           : std::filesystem::temp_directory_path(error);
    if (error) {
        fail_with_os_error("cannot find the temporary directory for", "sandbox", error.value(),
                           where);
    }
    try {
        return vc_common::TemporaryDirectory(prefix, base);
    } catch (const std::system_error& creation_error) {
        fail_with_os_error("cannot create a sandbox directory in", base,
                           creation_error.code().value(), where);
    }
}

}  // namespace

SandboxRoot::SandboxRoot(std::string_view prefix, std::source_location where)
    : directory_(sandbox_directory(prefix, where)) {
    // The members are complete by now, so if this throws, the directory is still destroyed by its
    // own member.
    live_.emplace(directory_.path());
}

}  // namespace vc_suite
