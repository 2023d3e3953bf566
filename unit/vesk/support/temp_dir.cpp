/*
 * Gives a test a directory of its own and deletes it, with its contents, when the object goes.
 */
#include "support/temp_dir.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vesk::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-unit-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so afterwards the pattern is the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::system_category(), "cannot create temporary directory");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vesk::testing
