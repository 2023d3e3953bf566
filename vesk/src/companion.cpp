#include "vesk/companion.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "vesk/directory.hpp"
#include "vesk/file_descriptor.hpp"

namespace vesk {
namespace {

void touch(const Directory& perch, std::string_view marker) {
    const FileDescriptor file = perch.open_file(marker, O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
    if (::futimens(file.get(), nullptr) != 0) {
        throw_errno("cannot renew the time stamp of " + (perch / marker).string());
    }
}

}  // namespace

void EchoCommuneCompanion::after_idle_turn(const Perch& perch,
                                           const std::filesystem::path& veskery) const {
    if (perch.mode != "live") {
        return;
    }
    // A psyche perch that is a link is refused (NotADirectory), so the marker is never
    // written outside the product home's tree.
    const auto psyche = Directory::open(veskery).child_if_present(perch.id + "-psyche");
    if (!psyche) {
        return;
    }
    touch(*psyche, ".more-done");
}

}  // namespace vesk
