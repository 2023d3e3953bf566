/*
 * Checks writing and reading of whole files, and the two ways of reading one that cannot be read.
 * read_file answers such a path with no value, while read_existing_file throws a system_error that
 * names the path. The parameterized cases each use a function to put something unreadable, or
 * nothing, at the target path before both readers are tried.
 */
#include "vc_testkit/file_io.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "vc_common/temporary_directory.hpp"

namespace vc_testkit {
namespace {

using vc_common::TemporaryDirectory;

namespace fs = std::filesystem;

TEST(FileIo, WriteTruncatesAndReadReturnsEveryByte) {
    const TemporaryDirectory directory;
    const fs::path file = directory.path() / "file";
    // The first content is longer than the second, so a write that did not truncate would leave a
    // tail behind.
    write_file(file, "a longer first content");
    // The explicit length of 5 keeps the NUL bytes; without it the string would be empty.
    const std::string bytes("\0a\0\xff\n", 5);
    write_file(file, bytes);
    EXPECT_EQ(read_existing_file(file), bytes);
    EXPECT_EQ(read_file(file), bytes);
}

TEST(FileIo, WriteErrorNamesThePath) {
    const TemporaryDirectory directory;
    const fs::path file = directory.path() / "missing" / "file";
    try {
        write_file(file, "bytes");
        FAIL() << "wrote into a missing directory";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find("cannot create " + file.string()),
                  std::string::npos)
            << error.what();
    }
}

struct Unreadable {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class UnreadableFile : public ::testing::TestWithParam<Unreadable> {};

// Nothing to read, an error naming the path, and no wait on a FIFO without a writer.
TEST_P(UnreadableFile, ReadsAsNothing) {
    const TemporaryDirectory directory;
    const fs::path path = directory.path() / "target";
    GetParam().make(path);
    EXPECT_EQ(read_file(path), std::nullopt);
    try {
        (void)read_existing_file(path);
        FAIL() << "read " << path;
    } catch (const std::system_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot read " + path.string()), std::string::npos)
            << error.what();
    }
}

// Opening a FIFO for reading normally waits until a writer appears, and none does here, so a
// reader that blocks would hang this test. The ASSERT_EQ in the lambda leaves only the lambda, not
// the test that called it.
INSTANTIATE_TEST_SUITE_P(
    TestKit, UnreadableFile,
    ::testing::Values(
        Unreadable{"missing", [](const fs::path&) {}},
        Unreadable{"directory", [](const fs::path& path) { fs::create_directory(path); }},
        Unreadable{"fifo",
                   [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }}),
    [](const ::testing::TestParamInfo<Unreadable>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vc_testkit
