/*
 * Reads, writes and parses the small JSON file that records a version. The parser and the
 * formatter are tested on strings alone, the store on files in a temporary directory. A reading is
 * a variant that is recorded, absent or unusable, and the tests ask which alternative it holds
 * before looking inside. One case type serves both tables: a row without a recorded version
 * expects the unusable alternative.
 */
#include "vesk/sentinel.hpp"

#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace vesk {
namespace {

struct SentinelCase {
    std::string contents;
    std::optional<std::string> recorded;  // absent: the contents are unusable
};

void PrintTo(const SentinelCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.contents) << " -> " << c.recorded.value_or("unusable");
}

class ParseSentinel : public ::testing::TestWithParam<SentinelCase> {};

// get_if gives null when the variant holds another alternative, so the assertion has to come
// before the pointer is used. An unusable reading must also give a reason.
TEST_P(ParseSentinel, RecordsOnlyASemverVersionMember) {
    const auto& [contents, recorded] = GetParam();
    const SentinelReading reading = parse_sentinel(contents);
    if (recorded) {
        const auto* version = std::get_if<SentinelRecorded>(&reading);
        ASSERT_NE(version, nullptr) << contents;
        EXPECT_EQ(version->version.text(), *recorded);
    } else {
        const auto* unusable = std::get_if<SentinelUnusable>(&reading);
        ASSERT_NE(unusable, nullptr) << contents;
        EXPECT_FALSE(unusable->reason.empty());
    }
}

// A byte order mark before the object is skipped, but a mark with nothing after it is unusable.
// Extra members are ignored. The version must be a string holding a full SemVer: `1.10` without
// quotes is a number, and with quotes it lacks its third part. Text after the object and a byte
// that is not UTF-8 spoil the whole file.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSentinel,
    ::testing::Values(
        SentinelCase{R"({"version":"1.10.9"})", "1.10.9"},
        SentinelCase{R"( { "version" : "1.10.9" , "seen_at": 1, "notes": [] } )", "1.10.9"},
        SentinelCase{"{\"version\":\"1.10.9\"}\n", "1.10.9"},
        SentinelCase{"\xEF\xBB\xBF{\"version\":\"1.10.9\"}", "1.10.9"},
        SentinelCase{"{\"version\":\"$(echo pwned)\"}", std::nullopt},
        SentinelCase{"not-json-at-all-just-garbage", std::nullopt}, SentinelCase{"", std::nullopt},
        SentinelCase{"\xEF\xBB\xBF", std::nullopt}, SentinelCase{"   \n", std::nullopt},
        SentinelCase{R"(["1.10.9"])", std::nullopt}, SentinelCase{R"("1.10.9")", std::nullopt},
        SentinelCase{R"({"last":"1.10.9"})", std::nullopt},
        SentinelCase{R"({"version":1.10})", std::nullopt},
        SentinelCase{R"({"version":null})", std::nullopt},
        SentinelCase{R"({"version":"1.10"})", std::nullopt},
        SentinelCase{R"({"version":"v1.10.9"})", std::nullopt},
        SentinelCase{R"({"version":"1.10.9"} trailing)", std::nullopt},
        SentinelCase{R"({"version":"1.10.9")", std::nullopt},
        SentinelCase{"{\"version\":\"1.10.9\xff\"}", std::nullopt}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.contents); });

TEST(FormatSentinel, IsTheCompactObjectWithoutLineEnd) {
    EXPECT_EQ(format_sentinel(*SemVer::parse("1.10.9")), R"({"version":"1.10.9"})");
    // The prerelease and the build metadata are both written out, so nothing of the version is
    // lost.
    EXPECT_EQ(format_sentinel(*SemVer::parse("2.0.0-rc.1+b.7")), R"({"version":"2.0.0-rc.1+b.7"})");
}

class FileSentinelStoreTest : public ::testing::Test {
  protected:
    [[nodiscard]] std::filesystem::path sentinel() const {
        return dir_.path() / "last-seen-version.json";
    }
    // Counts the direct entries only, which is enough to reveal a temporary file left beside the
    // sentinel.
    [[nodiscard]] std::size_t entries_in_dir() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()));
    }

    testing::TempDir dir_;
    FileSentinelStore store_;
};

TEST_F(FileSentinelStoreTest, ReportsAMissingFileAsAbsent) {
    EXPECT_TRUE(std::holds_alternative<SentinelAbsent>(store_.read(sentinel())));
}

// The path exists but cannot be read as a file, so the answer is a reading and not an exception,
// and it differs from absent.
TEST_F(FileSentinelStoreTest, ReportsADirectoryAsUnusable) {
    std::filesystem::create_directory(sentinel());
    EXPECT_TRUE(std::holds_alternative<SentinelUnusable>(store_.read(sentinel())));
}

const std::string kPadding(70000, ' ');

// Files far larger than the bound, which only their padding makes so.
class PaddedSentinelFile : public FileSentinelStoreTest,
                           public ::testing::WithParamInterface<SentinelCase> {};

TEST_P(PaddedSentinelFile, CountsOnlyWhatIsNotPadding) {
    const auto& [contents, recorded] = GetParam();
    testing::write_file(sentinel(), contents);
    const SentinelReading reading = store_.read(sentinel());
    if (recorded) {
        const auto* version = std::get_if<SentinelRecorded>(&reading);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->version.text(), *recorded);
        // A version read from a file comes with a generation that is not empty.
        EXPECT_FALSE(version->generation.empty());
    } else {
        EXPECT_TRUE(std::holds_alternative<SentinelUnusable>(reading));
    }
}

// Rows with blanks between tokens keep their version however many there are. In the row with `q`
// the backslash escapes the quote, so the string is still open when the padding starts; the blanks
// then belong to it, count in full and make the file too large. Padding alone leaves no object to
// read.
INSTANTIATE_TEST_SUITE_P(
    Table, PaddedSentinelFile,
    ::testing::Values(
        SentinelCase{R"({"version":"1.10.10")" + kPadding + "}", "1.10.10"},
        SentinelCase{kPadding + R"({"version":"1.10.9"})" + kPadding, "1.10.9"},
        SentinelCase{"{\n\t\"version\"\r\n:" + kPadding + "\"1.10.9\"\n}\n", "1.10.9"},
        // each blank JSON allows is padding, however long its run
        SentinelCase{R"({"version":"1.10.9")" + std::string(70000, '\t') + "}", "1.10.9"},
        SentinelCase{R"({"version":"1.10.9")" + std::string(70000, '\n') + "}", "1.10.9"},
        SentinelCase{R"({"version":"1.10.9")" + std::string(70000, '\r') + "}", "1.10.9"},
        // blanks inside a string are its text, not padding
        SentinelCase{R"({"version":"1.10.9","note":")" + kPadding + "\"}", std::nullopt},
        // squeezing keeps tokens apart: two numbers stay two, not 12
        SentinelCase{R"({"version":"1.10.9","n":1)" + kPadding + "2}", std::nullopt},
        SentinelCase{R"({"version":"1.10.9","q":"a\")" + kPadding + "\"}", std::nullopt},
        SentinelCase{kPadding, std::nullopt}));

TEST_F(FileSentinelStoreTest, ReplacesLongerContentsCompletelyAndLeavesNoTemporaryFile) {
    // Far longer than the 21 bytes written next. Overwriting in place without truncating would
    // leave 979 of these characters behind the new object.
    testing::write_file(sentinel(), std::string(1000, 'x'));
    store_.write(sentinel(), *SemVer::parse("1.10.10"));
    EXPECT_EQ(testing::read_file(sentinel()), R"({"version":"1.10.10"})");
    EXPECT_EQ(entries_in_dir(), 1U);
    const SentinelReading reading = store_.read(sentinel());
    const auto* recorded = std::get_if<SentinelRecorded>(&reading);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->version.text(), "1.10.10");
}

TEST_F(FileSentinelStoreTest, FailsOnADirectoryInTheWayAndCleansUp) {
    // A file cannot be renamed over a directory, so the write has to fail. The entry inside shows
    // that the directory was not emptied or removed to make room.
    std::filesystem::create_directory(sentinel());
    testing::write_file(sentinel() / "keep", "kept");
    EXPECT_THROW(store_.write(sentinel(), *SemVer::parse("1.10.10")), std::system_error);
    EXPECT_EQ(testing::read_file(sentinel() / "keep"), "kept");
    // The one entry is the directory itself, so the failed write took its temporary file away.
    EXPECT_EQ(entries_in_dir(), 1U);
}

}  // namespace
}  // namespace vesk
