/*
 * Turns the sharding and output variables of a test engine, and the text of a K/N share, into
 * values the runner can use. Both ways of naming a share end in the same zero-based Partition, the
 * command line's taking precedence over the environment's. Variables are read through the lookup
 * passed in, and a bad sharding value or an untouchable status file surfaces as a UsageError.
 */
#include "cli/test_protocol.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vc_process/file_descriptor.hpp>

#include "cli/command_line.hpp"
#include "kernel/number_parsing.hpp"

namespace vctest {
namespace {

// Zero passes, because a shard index may be 0; callers for which it is invalid reject it
// themselves.
std::optional<std::size_t> positive_or_zero(std::string_view text) {
    const ParsedUnsigned parsed = parse_unsigned(text);
    if (!parsed.value) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*parsed.value);
}

}  // namespace

std::optional<Partition> parse_partition(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto share = positive_or_zero(text.substr(0, slash));
    const auto count = positive_or_zero(text.substr(slash + 1));
    // A count of 0 needs no test of its own: a share of at least 1 already exceeds it.
    if (!share || !count || *share == 0 || *share > *count) {
        return std::nullopt;
    }
    // Shares are written from 1 but stored from 0, so "2/3" becomes {1, 3}.
    return Partition{*share - 1, *count};
}

std::optional<Partition> partition(const RunOptions& options,
                                   const EnvironmentLookup& environment) {
    // With a share from the command line the variables are not even read, so malformed ones cause
    // no error.
    if (options.partition) {
        return options.partition;
    }
    const auto total_text = environment("TEST_TOTAL_SHARDS");
    if (!total_text) {
        return std::nullopt;
    }
    const auto total = positive_or_zero(*total_text);
    if (!total || *total == 0) {
        throw UsageError("TEST_TOTAL_SHARDS is `" + *total_text +
                         "`, should be a positive integer.");
    }
    const std::string index_text = environment("TEST_SHARD_INDEX").value_or("");
    const auto index = positive_or_zero(index_text);
    // With a total of 4 the index may be 0 to 3. The total is known to be nonzero here, so the
    // subtraction in the message cannot wrap.
    if (!index || *index >= *total) {
        throw UsageError("TEST_SHARD_INDEX is `" + index_text +
                         "`, should be a shard number from 0 to " + std::to_string(*total - 1) +
                         " (TEST_TOTAL_SHARDS is " + *total_text + ").");
    }
    return Partition{*index, *total};
}

void touch_shard_status_file(const EnvironmentLookup& environment) {
    const auto path = environment("TEST_SHARD_STATUS_FILE");
    if (!path || path->empty()) {
        return;
    }
    // Without O_TRUNC an existing file keeps its contents. Opening it does not update its times,
    // hence the futimens call, where a null argument means now.
    const vc_process::FileDescriptor file(
        ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!file.is_open() || ::futimens(file.get(), nullptr) != 0) {
        throw UsageError("cannot touch TEST_SHARD_STATUS_FILE '" + *path +
                         "': " + std::system_category().message(errno));
    }
}

std::optional<std::filesystem::path> xml_output_file(const EnvironmentLookup& environment) {
    const auto path = environment("XML_OUTPUT_FILE");
    if (!path || path->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(*path);
}

}  // namespace vctest
