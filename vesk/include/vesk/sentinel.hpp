#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vesk/semver.hpp"

namespace vesk {

// What the last-seen-version sentinel says.
struct SentinelAbsent {};
struct SentinelUnusable {
    std::string reason;
};
struct SentinelRecorded {
    SemVer version;
    // Which write of the sentinel was read (file identity and modification time);
    // empty when unknown. A notice is queued at most once per old version *and*
    // generation, so a rollback recorded by version-remind is announced again.
    std::string generation{};
};
using SentinelReading = std::variant<SentinelAbsent, SentinelUnusable, SentinelRecorded>;

// The most a sentinel file may hold. The tool writes some 20 bytes; a larger file is
// unusable, so however it is padded a turn reads at most this much of it, and the first
// install that follows rewrites it compactly.
inline constexpr std::size_t kMaxSentinelBytes = 64 * 1024;

// The longest version a sentinel can hold and be read back.
inline constexpr std::size_t kMaxRecordedVersionBytes =
    kMaxSentinelBytes - std::string_view(R"({"version":""})").size();

// Why `version` is too long to be recorded ("<n> bytes long; the hook reads back a
// recorded version of at most <max> bytes"), or nothing when it is not.
[[nodiscard]] std::optional<std::string> too_long_to_record(const SemVer& version);

// Usable contents are a JSON object whose `version` member is a semver string; other
// members are allowed, and so is a leading UTF-8 byte-order mark (RFC 8259 permits a
// parser to ignore one). Never yields SentinelAbsent.
[[nodiscard]] SentinelReading parse_sentinel(std::string_view contents);

// The compact form {"version":"1.10.9"}, no line end. Semver text needs no JSON escaping.
[[nodiscard]] std::string format_sentinel(const SemVer& version);

class SentinelStore {
  public:
    virtual ~SentinelStore() = default;
    // Throws when the sentinel exists but cannot be opened or read: a read error says
    // nothing of what it holds, so it must not be taken for an unusable sentinel.
    [[nodiscard]] virtual SentinelReading read(const std::filesystem::path& sentinel) const = 0;
    virtual void write(const std::filesystem::path& sentinel, const SemVer& version) const = 0;

    // Records `version` once its notice is queued. The spool's transition key makes the
    // next turn idempotent if this write is lost, so only its bytes need be on disk before
    // the new name: after a power loss the sentinel as read comes back (the notice is found
    // queued, and a later version is announced from it) or the whole new one, never an
    // empty or partial file, which would lose the notice of a later upgrade. Fully flushed
    // unless a store knows better.
    virtual void write_after_notice(const std::filesystem::path& sentinel,
                                    const SemVer& version) const {
        write(sentinel, version);
    }
    // Makes the sentinel as read durable before a notice is decided on it, so a power loss
    // can only bring back a sentinel whose transition is queued already: the name an
    // earlier turn's write left unflushed could otherwise fall back to the sentinel before
    // it, whose transition to this version is not queued, and the change would be
    // announced twice. Called under the tool's lock; nothing to do for a store whose
    // writes are all flushed.
    virtual void make_durable(const std::filesystem::path& sentinel) const {
        static_cast<void>(sentinel);
    }
};

// The sentinel as a file: read whole up to the bound above, replaced atomically;
// flushed to disk, except for the new name after a notice.
class FileSentinelStore final : public SentinelStore {
  public:
    [[nodiscard]] SentinelReading read(const std::filesystem::path& sentinel) const override;
    void write(const std::filesystem::path& sentinel, const SemVer& version) const override;
    void write_after_notice(const std::filesystem::path& sentinel,
                            const SemVer& version) const override;
    void make_durable(const std::filesystem::path& sentinel) const override;
};

}  // namespace vesk
