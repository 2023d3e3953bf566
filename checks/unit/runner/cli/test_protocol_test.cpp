/*
 * Checks how a run's share of the tests is picked and announced: from `K/N` text, from the TEST_*
 * shard variables, and through the status file that gets touched. Environments are handed in as
 * `fixed` tables, so the process's own variables play no part. Both ways of naming a share end in
 * the same zero-based index and count, and bad input is caught by `usage_error`, whose text is
 * compared with the expected message.
 */
#include "cli/test_protocol.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <vc_common/temporary_directory.hpp>

#include "cli/environment_fixture.hpp"

namespace vctest {
namespace {

using testing::fixed;
using testing::usage_error;

TEST(TestProtocol, PartitionTextIsOneBasedKOfN) {
    const auto second_of_three = parse_partition("2/3");
    ASSERT_TRUE(second_of_three.has_value());
    EXPECT_EQ(second_of_three->index, 1u);
    EXPECT_EQ(second_of_three->count, 3u);
    // K below 1, K above N, an N of zero, a missing slash, an empty side, letters and text after a
    // valid number each make the whole text invalid.
    for (const std::string_view malformed : {"0/3", "4/3", "1/0", "3", "/3", "1/", "a/b", "1/3x"}) {
        EXPECT_FALSE(parse_partition(malformed).has_value()) << malformed;
    }
}

TEST(TestProtocol, ShardVariablesSelectAZeroBasedShareAndTheOptionWins) {
    const auto environment = fixed({{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}});
    const auto shard = partition(RunOptions{}, environment);
    ASSERT_TRUE(shard.has_value());
    EXPECT_EQ(shard->index, 2u);
    EXPECT_EQ(shard->count, 3u);

    RunOptions options;
    // The environment still says shard 2 of 3, so a count of 2 can come from the option alone.
    options.partition = Partition{0, 2};
    EXPECT_EQ(partition(options, environment)->count, 2u);
    EXPECT_FALSE(partition(RunOptions{}, fixed({})).has_value());
}

TEST(TestProtocol, MalformedShardVariablesStopTheRun) {
    EXPECT_EQ(usage_error([] {
                  (void)partition(RunOptions{}, fixed({{"TEST_TOTAL_SHARDS", "0"}}));
              }),
              "TEST_TOTAL_SHARDS is `0`, should be a positive integer.");
    EXPECT_EQ(usage_error([] {
                  (void)partition(RunOptions{},
                                  fixed({{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}}));
              }),
              "TEST_SHARD_INDEX is `3`, should be a shard number from 0 to 2 (TEST_TOTAL_SHARDS "
              "is 3).");
    // An unset index reads as empty text and stops the run; it does not default to shard 0.
    EXPECT_EQ(usage_error([] {
                  (void)partition(RunOptions{}, fixed({{"TEST_TOTAL_SHARDS", "3"}}));
              }),
              "TEST_SHARD_INDEX is ``, should be a shard number from 0 to 2 (TEST_TOTAL_SHARDS "
              "is 3).");
}

TEST(TestProtocol, TheShardStatusFileIsTouched) {
    const vc_common::TemporaryDirectory scratch;
    const std::filesystem::path status = scratch.path() / "shard-status";
    touch_shard_status_file(fixed({{"TEST_SHARD_STATUS_FILE", status.string()}}));
    EXPECT_TRUE(std::filesystem::exists(status));
    // The parent directory does not exist, so the file cannot be created. The reason after the
    // colon is left open by searching the message instead of comparing it whole.
    const std::string missing = (scratch.path() / "no-such-dir" / "status").string();
    EXPECT_NE(usage_error([&] {
                  touch_shard_status_file(fixed({{"TEST_SHARD_STATUS_FILE", missing}}));
              }).find("cannot touch TEST_SHARD_STATUS_FILE '" + missing + "': "),
              std::string::npos);
}

}  // namespace
}  // namespace vctest
