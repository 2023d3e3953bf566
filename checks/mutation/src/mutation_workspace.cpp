#include "vc_mutation/mutation_workspace.hpp"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include <vc_common/temporary_directory.hpp>
#include <vc_testkit/file_io.hpp>

namespace vc_mutation {
namespace {

namespace fs = std::filesystem;

// The workspace removes it (unless asked to keep it) as it removes a root it was given.
fs::path fresh_directory() {
    vc_common::TemporaryDirectory directory("vc-mutation");
    fs::path path = fs::canonical(directory.path());
    directory.keep();
    return path;
}

fs::path prepared_directory(const fs::path& root) {
    std::error_code error;
    if (fs::exists(root, error)) {
        if (!fs::is_directory(root, error) || !fs::is_empty(root, error)) {
            throw std::runtime_error("work directory " + root.string() +
                                     " must be absent or an empty directory");
        }
    } else if (!fs::create_directories(root, error) && error) {
        throw std::system_error(error, "cannot create the work directory " + root.string());
    }
    return fs::canonical(root);
}

bool is_skipped(const fs::path& relative) {
    const std::string first = relative.begin()->string();
    const bool top_level_build =
        std::distance(relative.begin(), relative.end()) == 1 && first.starts_with("build");
    return relative.filename() == ".git" || top_level_build;
}

// Every entry of `source` into `target`, links as links, but what is_skipped names and
// `root` (which holds `target`) when it lies inside `source`. Both paths are canonical.
void copy_tree(const fs::path& source, const fs::path& target, const fs::path& root) {
    fs::create_directory(target);
    fs::recursive_directory_iterator entry(source, fs::directory_options::none);
    for (const fs::recursive_directory_iterator end; entry != end; ++entry) {
        const fs::path relative = entry->path().lexically_relative(source);
        const fs::file_status status = entry->symlink_status();
        if (is_skipped(relative) || entry->path() == root) {
            if (fs::is_directory(status)) {
                entry.disable_recursion_pending();
            }
            continue;
        }
        const fs::path destination = target / relative;
        if (fs::is_symlink(status)) {
            fs::copy_symlink(entry->path(), destination);
        } else if (fs::is_directory(status)) {
            fs::create_directory(destination);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry->path(), destination);
        }
    }
}

// The work directory goes whole; what cannot go is named, as the user has to remove it.
void remove_work_directory(const fs::path& root) noexcept {
    if (const std::error_code error = vc_common::remove_tree(root)) {
        std::cerr << "vc_mutation_driver: cannot remove the work directory " << root.string()
                  << ": " << error.message() << '\n';
    }
}

}  // namespace

MutationWorkspace::MutationWorkspace(const fs::path& source, const std::optional<fs::path>& root,
                                     bool keep)
    : root_(root ? prepared_directory(*root) : fresh_directory()), keep_(keep) {
    try {
        copy_tree(fs::canonical(source), this->source(), root_);
        fs::create_directory(home());
        fs::create_directory(temporary());
    } catch (const fs::filesystem_error& error) {
        if (!keep_) {
            remove_work_directory(root_);
        }
        throw std::runtime_error("cannot copy " + source.string() + " into " + root_.string() +
                                 ": " + error.what());
    }
}

MutationWorkspace::~MutationWorkspace() {
    if (!keep_) {
        remove_work_directory(root_);
    }
}

MutatedFile::MutatedFile(fs::path file, std::string original, std::string_view mutated)
    : file_(std::move(file)), original_(std::move(original)) {
    try {
        vc_testkit::write_file(file_, mutated);
    } catch (...) {
        // Part of the mutant may be written: put the original back before giving up.
        try {
            vc_testkit::write_file(file_, original_);
        } catch (const std::exception&) {
            // The write error thrown below is the one to report.
        }
        throw;
    }
}

MutatedFile::~MutatedFile() {
    try {
        vc_testkit::write_file(file_, original_);
    } catch (const std::exception& error) {
        std::cerr << "vc_mutation_driver: cannot restore " << file_.string() << ": " << error.what()
                  << '\n';
    }
}

}  // namespace vc_mutation
