/*
 * After an idle turn of a perch in "live" mode, renews the time stamp of the marker .more-done in
 * the perch's psyche directory, creating the marker if needed. Other modes, or a missing
 * directory, leave everything as it is.
 */
#include "vesk/companion.hpp"

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

void touch(const std::filesystem::path& marker) {
    const FileDescriptor file =
        FileDescriptor::open(marker, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
    // Opening an existing file without writing leaves its time stamp alone; the null argument sets
    // it to now.
    if (::futimens(file.get(), nullptr) != 0) {
        throw_errno("cannot renew the time stamp of " + marker.string());
    }
}

}  // namespace

void EchoCommuneCompanion::after_idle_turn(const Perch& perch,
                                           const std::filesystem::path& veskery) const {
    if (perch.mode != "live") {
        return;
    }
    const auto psyche_dir = veskery / (perch.id + "-psyche");
    std::error_code error;
    // With an error code, a failed lookup counts as no directory instead of throwing.
    if (!std::filesystem::is_directory(psyche_dir, error)) {
        return;
    }
    touch(psyche_dir / ".more-done");
}

}  // namespace vesk
