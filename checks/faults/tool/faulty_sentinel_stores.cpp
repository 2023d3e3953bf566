/*
 * Wraps a sentinel store so that one fault strikes when the file on disk, or the run so far, meets
 * a chosen condition. Both wrappers first inspect the sentinel through the wrapped store, then
 * test the condition, and fall back to the store's normal behaviour when it does not hold. The
 * inspection comes before anything is changed, so the condition and the old text describe the file
 * as it was found. Several faults write the file directly instead of going through the wrapped
 * store.
 */
#include "faulty_sentinel_stores.hpp"

#include <stdexcept>
#include <string>
#include <variant>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "process_facts.hpp"
#include "vesk/atomic_file.hpp"
#include "vesk/bounded_read.hpp"

namespace vc_faults {
namespace {

// The sentinel as found on disk before a read or a write.
struct ExistingSentinel {
    vesk::SentinelReading reading;
    std::string text;  // empty when there is no file or it cannot be read
};

// Combines the store's own verdict with the raw text, which the verdict does not carry. The file
// is read a second time for this, and a failure there leaves the text empty instead of ending the
// run.
ExistingSentinel inspect(const vesk::SentinelStore& store, const std::filesystem::path& sentinel) {
    ExistingSentinel existing{store.read(sentinel), {}};
    if (!std::holds_alternative<vesk::SentinelAbsent>(existing.reading)) {
        try {
            existing.text = vesk::read_regular_file(sentinel, vesk::kMaxSentinelBytes);
        } catch (const std::exception&) {
            existing.text.clear();  // unreadable: judged by the reading alone
        }
    }
    return existing;
}

// The pointer leads into `existing`, so it is valid only as long as that object lives.
const vesk::SemVer* recorded_version(const ExistingSentinel& existing) {
    const auto* recorded = std::get_if<vesk::SentinelRecorded>(&existing.reading);
    return recorded == nullptr ? nullptr : &recorded->version;
}

// `written` is the version about to be recorded; null on reads.
bool applies(When when, const ExistingSentinel& existing, const vesk::SemVer* written,
             const RunMemory* memory) {
    switch (when) {
        case When::no_sentinel:
            return std::holds_alternative<vesk::SentinelAbsent>(existing.reading);
        case When::unusable_sentinel:
            return std::holds_alternative<vesk::SentinelUnusable>(existing.reading);
        case When::non_json_sentinel:
            // Empty text is not valid JSON, so an unusable sentinel whose text could not be read
            // also counts as non-JSON.
            return std::holds_alternative<vesk::SentinelUnusable>(existing.reading) &&
                   !nlohmann::json::accept(existing.text);
        case When::current_sentinel: {
            const vesk::SemVer* recorded = recorded_version(existing);
            return recorded != nullptr &&
                   vesk::same_precedence(*recorded, current_version_of_process());
        }
        case When::newer_sentinel: {
            const vesk::SemVer* recorded = recorded_version(existing);
            // Strictly newer: with 2.0.0 on disk, writing 1.9.0 meets the condition and writing
            // 2.0.0 does not.
            return recorded != nullptr && written != nullptr &&
                   vesk::compare_precedence(*recorded, *written) > 0;
        }
        case When::after_notice:
            return memory != nullptr && memory->notice_queued;
    }
    return false;
}

}  // namespace

SentinelReadFault::SentinelReadFault(std::unique_ptr<const vesk::SentinelStore> inner, When when,
                                     ReadFault fault)
    : Decorator(std::move(inner)), when_(when), fault_(fault) {
    // read() passes null for both the written version and the memory, so these two conditions
    // could never hold and the fault would never strike.
    if (when == When::newer_sentinel || when == When::after_notice) {
        throw std::logic_error("a read fault cannot depend on the version written or on the run");
    }
}

vesk::SentinelReading SentinelReadFault::read(const std::filesystem::path& sentinel) const {
    const ExistingSentinel existing = inspect(inner(), sentinel);
    if (!applies(when_, existing, nullptr, nullptr)) {
        return existing.reading;
    }
    switch (fault_) {
        case ReadFault::pretend_version_zero:
            // Only the answer is false; the file keeps its text.
            return vesk::SentinelRecorded{version_zero()};
        case ReadFault::echo_on_stdout:
            write_all(STDOUT_FILENO, existing.text + "\n");
            break;
        case ReadFault::rewrite_with_line_end:
            // Without a recorded version there is nothing to format, so the file is left alone.
            if (const vesk::SemVer* recorded = recorded_version(existing)) {
                vesk::replace_file_atomically(sentinel, vesk::format_sentinel(*recorded) + "\n");
            }
            break;
    }
    // This is the reading taken before the fault acted, so the caller gets the real store's answer
    // even after an echo or a rewrite.
    return existing.reading;
}

void SentinelReadFault::write(const std::filesystem::path& sentinel,
                              const vesk::SemVer& version) const {
    inner().write(sentinel, version);
}

SentinelWriteFault::SentinelWriteFault(std::unique_ptr<const vesk::SentinelStore> inner, When when,
                                       WriteFault fault, std::shared_ptr<const RunMemory> memory)
    : Decorator(std::move(inner)), when_(when), fault_(fault), memory_(std::move(memory)) {
    // Without a memory the condition would be false on every write and the variant would behave
    // like the real store.
    if (when == When::after_notice && memory_ == nullptr) {
        throw std::logic_error("a fault after the notice needs the run's memory");
    }
}

vesk::SentinelReading SentinelWriteFault::read(const std::filesystem::path& sentinel) const {
    return inner().read(sentinel);
}

void SentinelWriteFault::write(const std::filesystem::path& sentinel,
                               const vesk::SemVer& version) const {
    const ExistingSentinel existing = inspect(inner(), sentinel);
    if (!applies(when_, existing, &version, memory_.get())) {
        inner().write(sentinel, version);
        return;
    }
    switch (fault_) {
        case WriteFault::skip:
            return;
        case WriteFault::remove:
            // A file that is already gone is no error here; remove() then just returns false.
            std::filesystem::remove(sentinel);
            return;
        case WriteFault::refuse:
            throw std::runtime_error("refusing to record " + version.text() +
                                     " over a newer version");
        case WriteFault::announce_on_stdout:
            inner().write(sentinel, version);
            write_all(STDOUT_FILENO, "first install: recorded " + version.text() + "\n");
            return;
        case WriteFault::keep_old_text: {
            // The ordered type keeps "version" as the first member; plain json sorts its keys and
            // would put "replaced" first.
            const nlohmann::ordered_json record{{"version", version.text()},
                                                {"replaced", existing.text}};
            vesk::replace_file_atomically(sentinel, record.dump());
            return;
        }
        case WriteFault::spaced_format:
            // Built by hand because dump() without an indent puts no blank after the colon.
            vesk::replace_file_atomically(sentinel, R"({"version": ")" + version.text() + R"("})");
            return;
    }
}

}  // namespace vc_faults
