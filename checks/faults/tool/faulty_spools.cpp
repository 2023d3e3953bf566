/*
 * Each spool here changes what happens around a call that queues the notice: the target directory,
 * the number of calls, the stored row, or a trace left elsewhere. Those that act after queueing do
 * so only if the wrapped call returns, since an exception passes straight through.
 */
#include "faulty_spools.hpp"

#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "process_facts.hpp"
#include "vesk/file_descriptor.hpp"
#include "vesk/sqlite_database.hpp"

namespace vc_faults {
namespace {

std::filesystem::path psyche_dir_of(const std::filesystem::path& perch_dir) {
    std::filesystem::path psyche = perch_dir;
    // Appends to the last path component without a separator, so veskery/p1 becomes
    // veskery/p1-psyche, a sibling; operator/ would give a directory inside the perch.
    psyche += "-psyche";
    return psyche;
}

bool is_existing_directory(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code overload a missing or inaccessible path gives false instead of an
    // exception.
    return std::filesystem::is_directory(path, error);
}

void touch(const std::filesystem::path& file) {
    // Creates the file if needed and leaves existing content alone, as there is no O_TRUNC; a
    // symbolic link in the last component is refused.
    vesk::FileDescriptor::open(file, O_WRONLY | O_CREAT | O_NOFOLLOW, 0644).close();
}

}  // namespace

vesk::EnqueueResult NoticeEchoingSpool::enqueue(const std::filesystem::path& perch_dir,
                                                const vesk::VersionChangeMessage& message) const {
    const vesk::EnqueueResult result = inner().enqueue(perch_dir, message);
    write_all(STDOUT_FILENO, message.body + "\n");
    return result;
}

vesk::EnqueueResult NoticePrintingSpool::enqueue(const std::filesystem::path&,
                                                 const vesk::VersionChangeMessage& message) const {
    write_all(STDOUT_FILENO, message.body + "\n");
    return vesk::EnqueueResult::queued;
}

vesk::EnqueueResult DuplicatingSpool::enqueue(const std::filesystem::path& perch_dir,
                                              const vesk::VersionChangeMessage& message) const {
    vesk::VersionChangeMessage copy = message;
    copy.transition += "#copy";
    static_cast<void>(inner().enqueue(perch_dir, copy));
    // The unaltered notice goes last, and its result is the one the caller sees.
    return inner().enqueue(perch_dir, message);
}

vesk::EnqueueResult MisplacedSpool::enqueue(const std::filesystem::path& perch_dir,
                                            const vesk::VersionChangeMessage& message) const {
    return inner().enqueue(perch_dir.parent_path(), message);
}

vesk::EnqueueResult MislabellingSpool::enqueue(const std::filesystem::path& perch_dir,
                                               const vesk::VersionChangeMessage& message) const {
    // The row has to be in the database before it can be relabelled. The update matches on the
    // sender alone, so earlier notices in the same spool are renamed too.
    const vesk::EnqueueResult result = inner().enqueue(perch_dir, message);
    vesk::SqliteDatabase database(perch_dir / "spool.db", vesk::kSpoolBusyTimeout);
    vesk::SqliteStatement relabel =
        database.prepare("UPDATE messages SET from_id = 'version_change' WHERE from_id = ?1");
    relabel.bind_text(1, vesk::kVersionChangeSender);
    // The statement takes effect only when stepped, although an UPDATE yields no rows to read.
    while (relabel.step()) {}
    return result;
}

vesk::EnqueueResult PsycheRedirectingSpool::enqueue(
    const std::filesystem::path& perch_dir, const vesk::VersionChangeMessage& message) const {
    const std::filesystem::path psyche = psyche_dir_of(perch_dir);
    return inner().enqueue(is_existing_directory(psyche) ? psyche : perch_dir, message);
}

vesk::EnqueueResult MarkerLeavingSpool::enqueue(const std::filesystem::path& perch_dir,
                                                const vesk::VersionChangeMessage& message) const {
    const vesk::EnqueueResult result = inner().enqueue(perch_dir, message);
    const std::filesystem::path psyche = psyche_dir_of(perch_dir);
    // The psyche directory marks a live perch, so without it no marker is left, even when the
    // marker belongs in the live perch itself.
    if (is_existing_directory(psyche)) {
        touch((where_ == Where::psyche_perch ? psyche : perch_dir) / ".more-done");
    }
    return result;
}

vesk::EnqueueResult LateGuardSpool::enqueue(const std::filesystem::path& perch_dir,
                                            const vesk::VersionChangeMessage& message) const {
    // Asked anew on each call, at the moment of queueing, not when the spool is built.
    if (drop_()) {
        return vesk::EnqueueResult::queued;
    }
    return inner().enqueue(perch_dir, message);
}

vesk::EnqueueResult RememberingSpool::enqueue(const std::filesystem::path& perch_dir,
                                              const vesk::VersionChangeMessage& message) const {
    const vesk::EnqueueResult result = inner().enqueue(perch_dir, message);
    // Set whatever result came back, but not when the wrapped call throws. SentinelWriteFault
    // reads it to recognise a write that follows the notice.
    memory_->notice_queued = true;
    return result;
}

}  // namespace vc_faults
