/*
 * Checks the private copy of a source tree that mutants are built in, and the guard that puts one
 * file into its mutated state for a scope. Each Workspace test starts from a small checkout made
 * by the fixture and creates the copy elsewhere in, or below, the same scratch folder. Both
 * classes do their cleanup in the destructor, so the tests use inner blocks and look at the disk
 * after the block ends.
 */
#include "vc_mutation/mutation_workspace.hpp"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>
#include <vc_testkit/file_io.hpp>

namespace vc_mutation {
namespace {

namespace fs = std::filesystem;

// Every path under `root`, relative to it.
std::set<std::string> tree_of(const fs::path& root) {
    // Paths are made relative and written with forward slashes, so the trees of two different
    // roots can be compared as sets.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(entry.path().lexically_relative(root).generic_string());
    }
    return paths;
}

class Workspace : public ::testing::Test {
  protected:
    void SetUp() override {
        // Holds the names the copy must drop beside near misses it must keep: "build" and
        // "build-mutation" go at the top level, but tests/build stays. The .git entry goes at both
        // depths, as a folder at the top and as a plain file under tests.
        for (const std::string path :
             {"CMakeLists.txt", "vesk/src/a.cpp", ".git/HEAD", "build/CMakeCache.txt",
              "build-mutation/x", "tests/build/kept.txt", "tests/.git"}) {
            fs::create_directories((source_ / path).parent_path());
            vc_testkit::write_file(source_ / path, "contents of " + path);
        }
        // The target is relative, so the link also resolves inside a copy, to the copied a.cpp.
        fs::create_symlink("vesk/src/a.cpp", source_ / "link");
    }

    vc_common::TemporaryDirectory scratch_{"vc-mutation-workspace-test"};
    // Initialised from scratch_, so it must stay declared after it.
    fs::path source_ = scratch_.path() / "checkout";
};

TEST_F(Workspace, CopiesTheTreeWithoutGitAndTopLevelBuildFolders) {
    // Taken before the copy is made, to show at the end that neither copying nor cleanup touched
    // the checkout.
    const std::set<std::string> before = tree_of(source_);
    const fs::path root = scratch_.path() / "work";
    {
        const MutationWorkspace workspace(source_, root, false);
        EXPECT_EQ(workspace.root(), fs::canonical(root));
        EXPECT_EQ(
            tree_of(workspace.source()),
            (std::set<std::string>{"CMakeLists.txt", "link", "tests", "tests/build",
                                   "tests/build/kept.txt", "vesk", "vesk/src", "vesk/src/a.cpp"}));
        // A copy that followed the link would leave a regular file here, and the set of paths
        // above could not show the difference.
        EXPECT_TRUE(fs::is_symlink(workspace.source() / "link"));
        EXPECT_EQ(vc_testkit::read_existing_file(workspace.source() / "vesk/src/a.cpp"),
                  "contents of vesk/src/a.cpp");
        EXPECT_TRUE(fs::is_directory(workspace.home()));
        EXPECT_TRUE(fs::is_directory(workspace.temporary()));
    }
    EXPECT_FALSE(fs::exists(root)) << "removed with the workspace";
    EXPECT_EQ(tree_of(source_), before) << "the tree copied from is only read";
}

TEST_F(Workspace, IsKeptWhenAsked) {
    const fs::path root = scratch_.path() / "kept";
    { const MutationWorkspace workspace(source_, root, true); }
    EXPECT_TRUE(fs::exists(root / "source" / "vesk/src/a.cpp"));
}

TEST_F(Workspace, InsideTheSourceTreeIsNotCopiedIntoItself) {
    // The destination lies inside the tree being copied, so a walk that entered it would meet its
    // own output. Only that folder is left out; its neighbour tests/build is still copied.
    const fs::path root = source_ / "tests" / "work";
    const MutationWorkspace workspace(source_, root, false);
    EXPECT_FALSE(fs::exists(workspace.source() / "tests" / "work"));
    EXPECT_TRUE(fs::exists(workspace.source() / "tests" / "build" / "kept.txt"));
}

TEST_F(Workspace, RefusesADirectoryThatHoldsSomething) {
    const fs::path root = scratch_.path() / "full";
    fs::create_directories(root);
    vc_testkit::write_file(root / "precious", "keep me");
    // The refusal must come before anything is written or removed, as the file checked next has to
    // survive the failed constructor.
    EXPECT_THROW(MutationWorkspace(source_, root, false), std::runtime_error);
    EXPECT_EQ(vc_testkit::read_existing_file(root / "precious"), "keep me");
}

TEST_F(Workspace, RemovesWhatATestLeftWithoutPermissions) {
    const fs::path root = scratch_.path() / "locked";
    {
        const MutationWorkspace workspace(source_, root, false);
        fs::create_directories(workspace.temporary() / "sandbox" / "inner");
        // With read permission alone, an ordinary user can list the folder but not enter it or
        // delete "inner", so a plain recursive removal would fail here.
        fs::permissions(workspace.temporary() / "sandbox", fs::perms::owner_read);
    }
    EXPECT_FALSE(fs::exists(root));
}

TEST(MutatedFile, HoldsTheMutantWhileItLivesAndTheOriginalAfter) {
    const vc_common::TemporaryDirectory scratch("vc-mutation-file-test");
    const fs::path file = scratch.path() / "a.cpp";
    vc_testkit::write_file(file, "return a < b;\n");
    {
        // Takes the original text as well as the mutant, and the file must hold that original
        // again once the block ends.
        const MutatedFile mutated(file, "return a < b;\n", "return a <= b;\n");
        EXPECT_EQ(vc_testkit::read_existing_file(file), "return a <= b;\n");
    }
    EXPECT_EQ(vc_testkit::read_existing_file(file), "return a < b;\n");
}

TEST(MutatedFile, PutsTheOriginalBackWhenAnExceptionLeavesTheScope) {
    const vc_common::TemporaryDirectory scratch("vc-mutation-file-test");
    const fs::path file = scratch.path() / "a.cpp";
    vc_testkit::write_file(file, "original\n");
    try {
        const MutatedFile mutated(file, "original\n", "mutant\n");
        ASSERT_EQ(vc_testkit::read_existing_file(file), "mutant\n");
        // Unwinding destroys the guard before the handler runs, so the file is already restored
        // when it is read below.
        throw std::runtime_error("the build broke");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(vc_testkit::read_existing_file(file), "original\n");
}

}  // namespace
}  // namespace vc_mutation
