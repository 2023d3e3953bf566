/*
 * Creates a uniquely named directory and deletes it when its owner goes. Both constructors end in
 * mkdtemp; the destructor passes the path to remove_tree, which restores the owner's permissions
 * before it deletes.
 */
#include "vc_common/temporary_directory.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "vc_process/errno_error.hpp"

namespace vc_common {
namespace {

namespace fs = std::filesystem;

void open_up(const fs::path& directory) noexcept {
    std::error_code ignored;
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
}

}  // namespace

std::error_code remove_tree(const fs::path& root) noexcept {
    // Removing an entry needs write and search permission on its directory:
    // open each directory up before the walk descends into it.
    open_up(root);
    std::error_code walk_error;
    for (fs::recursive_directory_iterator entry(root, walk_error), end; !walk_error && entry != end;
         entry.increment(walk_error)) {
        std::error_code ignored;
        // is_directory follows links, so the link test keeps open_up from changing a directory
        // outside the tree.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            open_up(entry->path());
        }
    }
    // The removal is tried even after a failed walk, and its own error is what counts.
    std::error_code error;
    fs::remove_all(root, error);
    return error;
}

TemporaryDirectory::TemporaryDirectory(std::string_view name_prefix)
    : TemporaryDirectory(name_prefix, fs::temp_directory_path()) {}

TemporaryDirectory::TemporaryDirectory(std::string_view name_prefix, const fs::path& parent) {
    std::string pattern = (parent / (std::string(name_prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so pattern must be writable and afterwards holds the
    // real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        vc_process::throw_errno("cannot create a temporary directory " + pattern);
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    if (!kept_) {
        static_cast<void>(remove_tree(path_));
    }
}

}  // namespace vc_common
