/*
 * Checks the life of a temporary directory from construction to destruction. Most cases copy the
 * path out of an inner scope and look at the file system after that scope has ended, because the
 * destructor is what they test. The path must therefore be declared outside the scope that owns
 * the directory. Together the cases cover a fresh name, a chosen parent, a directory that is kept,
 * and removal of nested or locked contents.
 */
#include "vc_common/temporary_directory.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

#include "vc_testkit/file_io.hpp"

namespace vc_common {
namespace {

namespace fs = std::filesystem;

TEST(TemporaryDirectory, IsNewEmptyAndNamedAfterItsPrefix) {
    const TemporaryDirectory first("testkit-check");
    const TemporaryDirectory second("testkit-check");
    EXPECT_NE(first.path(), second.path());
    for (const TemporaryDirectory* directory : {&first, &second}) {
        EXPECT_TRUE(fs::is_directory(directory->path()));
        EXPECT_TRUE(fs::is_empty(directory->path()));
        EXPECT_EQ(directory->path().parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(directory->path().filename().string().starts_with("testkit-check-"))
            << directory->path();
    }
}

TEST(TemporaryDirectory, IsMadeInTheParentItIsGiven) {
    const TemporaryDirectory parent;
    fs::path path;
    {
        const TemporaryDirectory directory("nested", parent.path());
        path = directory.path();
        EXPECT_EQ(path.parent_path(), parent.path());
        EXPECT_TRUE(fs::is_directory(path));
    }
    EXPECT_FALSE(fs::exists(path));
    // The parent "missing" was never created, so the constructor has to throw and not create the
    // chain of parents.
    EXPECT_THROW(TemporaryDirectory("nested", parent.path() / "missing"), std::system_error);
}

TEST(TemporaryDirectory, StaysWhenKept) {
    fs::path path;
    {
        TemporaryDirectory directory;
        path = directory.path();
        vc_testkit::write_file(path / "file", "bytes");
        directory.keep();
    }
    EXPECT_TRUE(fs::exists(path / "file"));
    // After keep() the destructor leaves the tree alone, so this call both tests remove_tree and
    // cleans up. A false result means success here.
    EXPECT_FALSE(remove_tree(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryDirectory, GoesWithNestedContents) {
    fs::path path;
    {
        const TemporaryDirectory directory;
        path = directory.path();
        fs::create_directories(path / "a" / "b");
        vc_testkit::write_file(path / "a" / "b" / "file", "bytes");
        fs::create_symlink(path / "a", path / "link");
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryDirectory, GoesEvenWhenItsContentsAreLocked) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root, so nothing is locked";
    }
    fs::path path;
    {
        const TemporaryDirectory directory;
        path = directory.path();
        fs::create_directories(path / "read_only" / "sealed");
        vc_testkit::write_file(path / "read_only" / "sealed" / "file", "bytes");
        // Nothing can be listed or entered in "sealed", and the two directories above it lose
        // write permission, so no entry can be unlinked until the removal has changed the modes
        // back.
        fs::permissions(path / "read_only" / "sealed", fs::perms::none);
        fs::permissions(path / "read_only", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace vc_common
