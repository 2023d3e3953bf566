/*
 * Checks how a version is read from and written to a small JSON file. parse_sentinel and the
 * store's read both give a SentinelReading, a variant that the tests take apart as recorded,
 * absent or unusable. The store tests share a fixture with a temporary directory, built anew for
 * each test, and look at the file itself as well as at what read returns. Sizes are tested at the
 * exact limit and beyond it, since a file that is too large must be refused even when its JSON is
 * valid.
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

TEST_P(ParseSentinel, RecordsOnlyASemverVersionMember) {
    const auto& [contents, recorded] = GetParam();
    const SentinelReading reading = parse_sentinel(contents);
    if (recorded) {
        const auto* version = std::get_if<SentinelRecorded>(&reading);
        // An ASSERT and not an EXPECT, because the next line dereferences the pointer, which is
        // null when the variant holds another alternative.
        ASSERT_NE(version, nullptr) << contents;
        EXPECT_EQ(version->version.text(), *recorded);
    } else {
        const auto* unusable = std::get_if<SentinelUnusable>(&reading);
        ASSERT_NE(unusable, nullptr) << contents;
        EXPECT_FALSE(unusable->reason.empty());
    }
}

// The bytes EF BB BF are a UTF-8 byte order mark: it is skipped in front of an object, but alone
// it counts as unusable, like an empty file. The version has to be a JSON string, so the bare
// number 1.10 fails, and it must be strict semver, so "1.10" and "v1.10.9" fail too. Other members
// are ignored, while text after the object is not. The last row holds the byte FF, which can't
// occur in UTF-8.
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
    EXPECT_EQ(format_sentinel(*SemVer::parse("2.0.0-rc.1+b.7")), R"({"version":"2.0.0-rc.1+b.7"})");
}

class FileSentinelStoreTest : public ::testing::Test {
  protected:
    [[nodiscard]] std::filesystem::path sentinel() const {
        return dir_.path() / "last-seen-version.json";
    }
    // A default-constructed directory_iterator is the end iterator, so the distance is the number
    // of entries. It doesn't descend: a directory counts as one, whatever it contains.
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

TEST_F(FileSentinelStoreTest, ReportsADirectoryAsUnusable) {
    // Something does exist at the path, so the answer must differ from the absent one that a
    // missing file gives.
    std::filesystem::create_directory(sentinel());
    EXPECT_TRUE(std::holds_alternative<SentinelUnusable>(store_.read(sentinel())));
}

// Padding counts as any byte does: a file is read up to the bound and no further.
struct BoundCase {
    // Doubles as the suffix of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    std::string name;
    std::string contents;
    std::optional<std::string> recorded;  // absent: the file is unusable
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds the parameter alone; TestWithParam would bring in ::testing::Test a
// second time, beside the one from the fixture.
class SentinelFileBound : public FileSentinelStoreTest,
                          public ::testing::WithParamInterface<BoundCase> {};

TEST_P(SentinelFileBound, IsReadUpToTheBoundAndUnusableBeyond) {
    const auto& [name, contents, recorded] = GetParam();
    testing::write_file(sentinel(), contents);
    const SentinelReading reading = store_.read(sentinel());
    if (recorded) {
        const auto* version = std::get_if<SentinelRecorded>(&reading);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->version.text(), *recorded);
        EXPECT_FALSE(version->generation.empty());
    } else {
        const auto* unusable = std::get_if<SentinelUnusable>(&reading);
        ASSERT_NE(unusable, nullptr);
        // The exact reason matters: the oversized contents are well-formed JSON with a valid
        // version, so this shows that the size was what ruled them out.
        EXPECT_EQ(unusable->reason,
                  "it is larger than " + std::to_string(kMaxSentinelBytes) + " bytes");
    }
}

// `object` with blanks of one kind before its closing brace, to `size` bytes in all.
std::string padded_to(std::size_t size, char blank,
                      std::string_view object = R"({"version":"1.10.9"})") {
    // Drops the closing brace, adds the blanks and puts the brace back. The default object has 20
    // bytes, so for a size of 25 it gives 19 + 5 + 1. The size must not be below the object's own,
    // or the unsigned subtraction wraps.
    std::string padded(object.substr(0, object.size() - 1));
    padded.append(size - object.size(), blank);
    return padded + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SentinelFileBound,
    ::testing::Values(
        BoundCase{"SpacesUpToTheBound", padded_to(kMaxSentinelBytes, ' '), "1.10.9"},
        BoundCase{"TabsUpToTheBound", padded_to(kMaxSentinelBytes, '\t'), "1.10.9"},
        BoundCase{
            "LineEndsUpToTheBound",
            padded_to(kMaxSentinelBytes, '\n', "\xEF\xBB\xBF{\r\n\"version\":\"1.10.9\"\r\n}"),
            "1.10.9"},
        BoundCase{"OneBlankPastTheBound", padded_to(kMaxSentinelBytes + 1, ' '), std::nullopt},
        BoundCase{"FarPastTheBound", padded_to(8 * kMaxSentinelBytes, '\r'), std::nullopt}),
    [](const auto& row) { return row.param.name; });

// The longest version a writer may record is read back as itself; one byte more is not.
TEST_F(FileSentinelStoreTest, HoldsAVersionUpToItsLongestRecordedSize) {
    // The prefix takes 6 bytes and the letters fill the rest, so the whole text has exactly
    // kMaxRecordedVersionBytes. A run of letters is one valid prerelease identifier at any length.
    const std::string release = "1.0.0-";
    const auto longest =
        SemVer::parse(release + std::string(kMaxRecordedVersionBytes - release.size(), 'a'));
    ASSERT_TRUE(longest);
    store_.write(sentinel(), *longest);
    const SentinelReading reading = store_.read(sentinel());
    const auto* recorded = std::get_if<SentinelRecorded>(&reading);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->version.text(), longest->text());

    // Writing the longer version doesn't throw; it shows up on reading, as unusable, and the
    // version recorded before is gone.
    store_.write(sentinel(), *SemVer::parse(longest->text() + "a"));
    EXPECT_TRUE(std::holds_alternative<SentinelUnusable>(store_.read(sentinel())));
}

TEST_F(FileSentinelStoreTest, ReplacesLongerContentsCompletelyAndLeavesNoTemporaryFile) {
    // The new object has 21 bytes, so overwriting these 1000 in place without truncating would
    // leave a tail of x behind it.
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
    std::filesystem::create_directory(sentinel());
    // The file inside proves that the directory isn't emptied or replaced to make room. The count
    // below sees just the directory, so a temporary file left beside it would make it 2.
    testing::write_file(sentinel() / "keep", "kept");
    EXPECT_THROW(store_.write(sentinel(), *SemVer::parse("1.10.10")), std::system_error);
    EXPECT_EQ(testing::read_file(sentinel() / "keep"), "kept");
    EXPECT_EQ(entries_in_dir(), 1U);
}

}  // namespace
}  // namespace vesk
