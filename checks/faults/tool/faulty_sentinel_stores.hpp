#pragma once

#include <memory>

#include "decorator.hpp"
#include "run_memory.hpp"
#include "vesk/sentinel.hpp"

// Sentinel stores that mishandle one kind of sentinel. Each wraps the real store and, when
// its condition holds for the sentinel found on disk, does one thing wrong.
namespace vc_faults {

// The state of the sentinel on disk that selects when a fault strikes.
enum class When {
    no_sentinel,        // no file yet: a first install
    unusable_sentinel,  // a file the real store cannot use
    non_json_sentinel,  // an unusable file that is not JSON at all
    current_sentinel,   // a file naming the current version
    newer_sentinel,     // (writes) a file naming a newer version than the one written
    after_notice,       // (writes) any sentinel, once this run queued a notice
};

enum class ReadFault {
    pretend_version_zero,   // report 0.0.0 as the last seen version
    echo_on_stdout,         // print the file's text on standard output
    rewrite_with_line_end,  // record the version again, with a line end this time
};

enum class WriteFault {
    skip,                // leave the file as it is
    remove,              // delete the file instead
    refuse,              // fail, as if the write were forbidden
    announce_on_stdout,  // write, then say so on standard output
    keep_old_text,       // write, keeping the old text in another member
    spaced_format,       // write {"version": "X"}, with a blank after the colon
};

class SentinelReadFault final : public Decorator<vesk::SentinelStore> {
  public:
    SentinelReadFault(std::unique_ptr<const vesk::SentinelStore> inner, When when, ReadFault fault);
    [[nodiscard]] vesk::SentinelReading read(const std::filesystem::path& sentinel) const override;
    void write(const std::filesystem::path& sentinel, const vesk::SemVer& version) const override;

  private:
    When when_;
    ReadFault fault_;
};

class SentinelWriteFault final : public Decorator<vesk::SentinelStore> {
  public:
    // `memory` is needed for When::after_notice and ignored otherwise.
    SentinelWriteFault(std::unique_ptr<const vesk::SentinelStore> inner, When when,
                       WriteFault fault, std::shared_ptr<const RunMemory> memory = nullptr);
    [[nodiscard]] vesk::SentinelReading read(const std::filesystem::path& sentinel) const override;
    void write(const std::filesystem::path& sentinel, const vesk::SemVer& version) const override;

  private:
    When when_;
    WriteFault fault_;
    std::shared_ptr<const RunMemory> memory_;
};

}  // namespace vc_faults
