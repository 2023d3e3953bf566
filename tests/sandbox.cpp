#include "sandbox.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "file_io.hpp"

namespace vc_suite {

SandboxRoot::SandboxRoot(std::string_view prefix, std::source_location where) {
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
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail_with_os_error("cannot create sandbox directory", pattern, errno, where);
    }
    path_ = pattern;
    live_.emplace(path_);
}

SandboxRoot::~SandboxRoot() {
    if (kept_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vc_suite
