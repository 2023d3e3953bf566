/*
 * Creates the directory with mkdtemp and removes it in the destructor in two passes: one gives the
 * owner full permission on each directory, the next deletes the tree. Errors in either pass are
 * dropped, and deletion is tried even when the walk stops early.
 */
#include "vc_testkit/temporary_directory.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "vc_process/errno_error.hpp"

namespace vc_testkit {
namespace {

namespace fs = std::filesystem;

void open_up(const fs::path& directory) noexcept {
    std::error_code ignored;
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace

TemporaryDirectory::TemporaryDirectory(std::string_view name_prefix) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string(name_prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so the pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        vc_process::throw_errno("cannot create a temporary directory " + pattern);
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // Removing an entry needs write and search permission on its directory:
    // open each directory up before the walk descends into it.
    open_up(path_);
    std::error_code walk_error;
    for (fs::recursive_directory_iterator entry(path_, walk_error), end;
         !walk_error && entry != end; entry.increment(walk_error)) {
        std::error_code ignored;
        // is_directory follows links; without the second test, a link to a directory would change
        // permissions outside the tree.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            open_up(entry->path());
        }
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace vc_testkit
