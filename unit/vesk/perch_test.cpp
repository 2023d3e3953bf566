/*
 * Resolves a session id to the perch directory whose info.json names it, using directory trees
 * built for each test. The fixture keeps the tree's root and collects the resolver's notes in a
 * string stream. The tests therefore check two things: which perch was chosen, and whether
 * anything was reported. Ordinary misses stay silent, while broken or competing perches are named
 * in a note.
 */
#include "vesk/perch.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace vesk {
namespace {

class DirectoryPerchResolverTest : public ::testing::Test {
  protected:
    std::optional<Perch> resolve(std::string_view session_id) {
        return DirectoryPerchResolver{}.resolve(veskery_, session_id, diagnostics_);
    }
    [[nodiscard]] std::string notes() const { return notes_.str(); }

    testing::TempDir root_;
    std::filesystem::path veskery_ = root_.path() / "veskery";
    std::ostringstream notes_;
    // Constructed from notes_, so it must stay declared after it.
    Diagnostics diagnostics_{notes_, "test: "};
};

// The id comes from the directory name and the mode from the file. The session ids must match as a
// whole.
TEST_F(DirectoryPerchResolverTest, PicksThePerchNamingTheSession) {
    testing::write_perch(veskery_, "other", "other-session", "listen");
    testing::write_perch(veskery_, "test-live", "test-session-live", "live");
    testing::write_perch(veskery_, "test-live-psyche", "test-session-psyche", "psyche");
    const auto perch = resolve("test-session-live");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "test-live");
    EXPECT_EQ(perch->dir, veskery_ / "test-live");
    EXPECT_EQ(perch->mode, "live");
    EXPECT_EQ(notes(), "");
}

TEST_F(DirectoryPerchResolverTest, FindsNothingWithoutVeskeryOrWithoutAMatch) {
    // At this point the veskery directory does not exist yet, which counts as no match and not as
    // an error.
    EXPECT_FALSE(resolve("test-session"));
    testing::write_perch(veskery_, "test-vesk", "test-session", "listen");
    // The stored id is a prefix of the one asked for, which is not enough.
    EXPECT_FALSE(resolve("test-session-2"));
    EXPECT_FALSE(resolve(""));
    EXPECT_EQ(notes(), "");
}

TEST_F(DirectoryPerchResolverTest, SkipsBrokenPerchesWithANoteEach) {
    testing::write_file(veskery_ / "a-garbled" / "info.json", "{not json");
    std::filesystem::create_directories(veskery_ / "b-no-info");
    // Valid JSON, but the session id is a number where a string is needed.
    testing::write_file(veskery_ / "c-wrong-type" / "info.json", R"({"session_id":7})");
    std::filesystem::create_directories(veskery_ / "d-info-is-dir" / "info.json");
    // Well-formed and naming the right session, so only its size rules it out. It sorts before
    // z-good and would be chosen if the size limit were not applied.
    testing::write_file(
        veskery_ / "e-huge" / "info.json",
        R"({"session_id":"test-session","pad":")" + std::string(kMaxPerchInfoBytes, 'x') + "\"}");
    testing::write_perch(veskery_, "z-good", "test-session", "listen");
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "z-good");
    for (const std::string_view name :
         {"'a-garbled'", "'b-no-info'", "'c-wrong-type'", "'d-info-is-dir'", "'e-huge'"}) {
        EXPECT_NE(notes().find(name), std::string::npos) << name << " not in\n" << notes();
    }
}

TEST_F(DirectoryPerchResolverTest, IgnoresFilesAndDanglingLinksButFollowsLinksToPerches) {
    // The contents would match, but a plain file directly in the veskery is not a perch.
    testing::write_file(veskery_ / "a-file", R"({"session_id":"test-session"})");
    std::filesystem::create_directories(veskery_);
    std::filesystem::create_symlink(root_.path() / "nowhere", veskery_ / "b-dangling");
    testing::write_perch(root_.path() / "elsewhere", "real", "test-session", "listen");
    std::filesystem::create_directory_symlink(root_.path() / "elsewhere" / "real",
                                              veskery_ / "c-linked");
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    // The perch goes by the name of the link, not by that of the directory it points to.
    EXPECT_EQ(perch->id, "c-linked");
}

TEST_F(DirectoryPerchResolverTest, TakesTheFirstByNameWhenSeveralNameTheSession) {
    // Created out of name order, so the winner cannot come from creation order. The two that lose
    // are reported by name.
    testing::write_perch(veskery_, "perch-b", "test-session", "listen");
    testing::write_perch(veskery_, "perch-a", "test-session", "live");
    testing::write_perch(veskery_, "perch-c", "test-session", "listen");
    const auto perch = resolve("test-session");
    ASSERT_TRUE(perch);
    EXPECT_EQ(perch->id, "perch-a");
    EXPECT_NE(notes().find("'perch-b'"), std::string::npos) << notes();
    EXPECT_NE(notes().find("'perch-c'"), std::string::npos) << notes();
}

}  // namespace
}  // namespace vesk
