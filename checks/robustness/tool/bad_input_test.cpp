// Whatever the user's machine holds, hook-idle exits 0, prints nothing on standard
// output, loses no queued row, and says in one note what it skipped.
#include <algorithm>
#include <functional>
#include <ostream>
#include <random>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <vc_process/errno_error.hpp>

#include "child_run.hpp"
#include "outcome_checks.hpp"
#include "sandbox.hpp"
#include "spool_file.hpp"

namespace vc_robustness {
namespace {

namespace fs = std::filesystem;

// Runs the hook-idle command against a table of damaged or missing surroundings and checks what it
// leaves behind. A table row's arrange function alters a freshly laid out sandbox and a HookRun,
// which carries the environment, input and closed streams to the child process. One parameterized
// test body then launches the command, takes away the planted special files, checks the promises
// common to the whole table, and finally checks the outcome the row names through Expect. The
// order matters: arranging comes after the usual layout, the sentinel is read between arranging
// and launching, and planted files go before the spools are opened for checking.
constexpr std::size_t kMiB = 1024 * 1024;
// Depth of the nesting given on standard input. A closed array of this depth takes 200,000 bytes,
// far less than the 11 MiB of the huge input, and the expected notes speak of JSON and not of
// size.
constexpr std::size_t kDeepNesting = 100000;

// What a run meets besides the files: its input and environment, as a case arranges them.
struct HookRun {
    // Begins as the sandbox's environment; the cases about the product home erase or redirect
    // KVR_HOME, and one erases HOME as well.
    Environment environment;
    // Names the session that the usual perch record belongs to, so a case about files can leave it
    // alone and still reach the perch.
    std::string input{kSessionDocument};
    ClosedStreams closed{};
    // A case that removes or replaces the spool has to clear this, or the final check would look
    // for the earlier row in a file that no longer holds it.
    bool spool_seeded = true;  // the perch's spool holds another sender's row
    std::optional<std::string>
        spool_bytes{};  // a spool the tool cannot use must stay byte for byte
    // Planted where the checks' own SQLite would block on them or follow them: removed
    // once the run is over, after `also`-style checks of what the case planted.
    std::vector<fs::path> remove_after_run{};
};

// Chosen by how far a run can get. With bad input, no usable perch or no usable spool nothing may
// change, so the notice stays due. With a sentinel that yields no old version there is no change
// to report, so the current version is recorded silently. Damage beside the path of the notice,
// such as a missing changelog, must not stop it.
enum class Expect {
    untouched,      // no notice anywhere, the sentinel as it was
    first_install,  // no notice anywhere, the sentinel now names the current version
    notice,         // one notice, in `notice_perch`, and the current version recorded
};

// Rows of the table fill this by position, so the order of the members is part of the table's
// format. A row that needs a late member has to spell out the ones before it, which is why many
// rows pass the usual perch and std::nullopt just to reach the last check.
struct BadInput {
    std::string name;
    // Runs after the usual mismatch layout (perch test-vesk with a seeded spool, the
    // six-entry changelog, sentinel 1.10.9) and changes what the case is about.
    std::function<void(const Sandbox&, HookRun&)> arrange;
    Expect expect;
    // Some note must contain this; empty when the run has nothing to skip.
    std::string note{};
    // Read only when a notice is expected. The case with two perches for one session overrides it
    // with a-twin, because the notice is to land there and not in test-vesk.
    std::string notice_perch{kPerchId};
    // The release dates the notice must give, when the case pins them.
    std::optional<std::pair<std::string, std::string>> dates{};
    // Further checks on what the case planted.
    std::function<void(const Sandbox&)> also{};
};

// GoogleTest prints a parameter through this operator when it reports a test; without it the
// output would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BadInput& input) { return out << input.name; }

// Reserves the final size first, so that building megabytes of text does not reallocate along the
// way. Zero times gives an empty string.
std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    result.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The fixed seed makes the noise repeatable: a failing run can be repeated with the same bytes
// under the same standard library. The bytes span 0 to 255, so zero bytes and invalid UTF-8 can
// occur.
std::string binary_noise(std::size_t size) {
    std::mt19937 random(20260517);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise(size, '\0');
    for (auto& c : noise) {
        c = static_cast<char>(byte(random));
    }
    return noise;
}

// Well-formed JSON despite its depth, since the closing brackets match the opening ones. A parser
// that recurses for each level risks running out of stack here, while a correct one gets to the
// end and finds an array.
std::string deeply_nested_array() {
    return std::string(kDeepNesting, '[') + std::string(kDeepNesting, ']');
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". It does not look for
// existing carriage returns, so the text passed in must use bare line feeds.
std::string with_crlf(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// The old file has to go first, because mkfifo fails when the name exists; removing a name that
// does not exist is no error, so this also serves for new names. Opening a FIFO for reading blocks
// until a writer comes, and no writer comes in these tests, so a tool that simply opens it would
// run into the timeout.
void make_fifo(const fs::path& path) {
    fs::remove(path);
    if (::mkfifo(path.c_str(), 0644) != 0) {
        vc_process::throw_errno("cannot create FIFO " + path.string());
    }
}

// Serves for a regular file or an empty directory at the path. A directory with contents makes
// fs::remove throw, which fails the case instead of testing a half-made layout.
void replace_with_directory(const fs::path& path) {
    fs::remove(path);
    fs::create_directory(path);
}

// The target is stored as given and need not exist. A relative target is resolved from the
// directory of the link, which is how a link to its own file name becomes a loop. If the path is
// already a link, fs::remove takes the link and not what it leads to.
void replace_with_link(const fs::path& path, const fs::path& target) {
    fs::remove(path);
    fs::create_symlink(target, path);
}

// No process has a pid as high as the kernel's limit.
constexpr std::string_view kDeadPid = "4194304";

// A database of another program, which a link at the spool's name leads to.
fs::path other_database(const Sandbox& sandbox) { return sandbox.root() / "other-program.db"; }

// The seeded spool is deleted to make room for the link, and its row goes with it, hence the
// cleared flag.
void link_spool_to(const Sandbox& sandbox, HookRun& run, const fs::path& target) {
    replace_with_link(sandbox.spool(), target);
    run.spool_seeded = false;
}

// Appends the suffix to the full name of the spool, so "-journal" gives spool.db-journal, and an
// empty suffix gives the spool itself. What plant creates must not be a regular file: the test
// body takes a regular file at this path as a sign that the tool replaced the planted one. The
// path is registered for removal here, so callers need not do it.
void plant_beside_spool(const Sandbox& sandbox, HookRun& run, std::string_view suffix,
                        const std::function<void(const fs::path&)>& plant) {
    const fs::path companion = sandbox.spool().string() + std::string(suffix);
    plant(companion);
    run.remove_after_run.push_back(companion);
}

// Needs make_other_database to have run, since it compares against the copy made there. The
// journal is checked too, because SQLite puts its rollback journal beside the database it writes,
// and a leftover one would betray a write that the byte comparison might miss.
void expect_other_database_unchanged(const Sandbox& sandbox) {
    EXPECT_EQ(read_file(other_database(sandbox)), read_file(sandbox.root() / "other-program.copy"))
        << "the tool wrote through the link";
    EXPECT_FALSE(fs::exists(other_database(sandbox).string() + "-journal"));
}

// The copy is taken after the row is written, so it holds the state that must still be there after
// the run.
void make_other_database(const Sandbox& sandbox) {
    seed_foreign_row(other_database(sandbox));
    fs::copy_file(other_database(sandbox), sandbox.root() / "other-program.copy");
}

// The cases that go through here expect an untouched sandbox: without a usable record nothing ties
// the session to the perch, and the notice has nowhere to go.
void replace_info(const Sandbox& sandbox, std::string_view contents) {
    write_file(sandbox.perch_dir(kPerchId) / "info.json", contents);
}

// Changelog headings that only look like release headings; nothing of them may reach the notice.
constexpr std::string_view kOddlyHeadedChangelog =
    "# Changelog\n"
    "##[1.10.10] - 2026-05-16\n"
    "## [v1.10.10] - 2026-05-16\n"
    "## 1.10.10 - 2026-05-16\n"
    "### [1.10.10] - 2026-05-16\n"
    "## [1.10.10] \xE2\x80\x93 2026-05-16\n"
    "## [1.10.10] - 2026-02-30\n"
    "## [1.10.10] - 16.05.2026\n"
    "## [1.10.10] - <script>alert(1)</script>\n"
    "## [1.10.10] - 2026-05-16<script>alert(1)</script>\n"
    "## [1.10.9</old><script>alert(1)</script>] - 2026-05-15\n"
    "## [1.10.9] - 2026-05-15 <b>bold</b>\n"
    "## [1.10.9]\t-\t2026-05-15\n"
    "## [01.10.9] - 2026-05-15\n"
    "## [1.10.9] - 2026-5-15\n"
    "## [1.10.9] - +2026-05-15\n";

// Removes the spool and clears the flag together, as the earlier row is lost with the file. Cases
// then put something else at the name, or leave it free.
void drop_spool(const Sandbox& sandbox, HookRun& run) {
    fs::remove(sandbox.spool());
    run.spool_seeded = false;
}

// A spool the tool cannot use, planted in place of the seeded one.
void plant_spool(const Sandbox& sandbox, HookRun& run, std::string bytes) {
    // Written to disk before the bytes are moved into the run; the other way round the file would
    // be written from a moved-from string.
    write_file(sandbox.spool(), bytes);
    run.spool_seeded = false;
    run.spool_bytes = std::move(bytes);
}

// Builds the table, one row for one test. Names become part of the test names, so they must be
// unique and made of letters, digits and underscores. The arrange functions do not run here but
// later, inside the test, each against its own sandbox.
std::vector<BadInput> bad_inputs() {
    // Stands in the rows that have to fill the perch member in order to reach the dates or the
    // last check behind it.
    const std::string perch(kPerchId);
    return {
        // Standard input.
        {"empty_input", [](const Sandbox&, HookRun& run) { run.input.clear(); }, Expect::untouched,
         "hook input is empty"},
        {"huge_input",
         [](const Sandbox&, HookRun& run) {
             // Apart from its 11,534,336 bytes of padding this is a proper document that names the
             // right session, so the size alone is the reason to refuse it.
             run.input = R"({"session_id":"test-session","padding":")" +
                         std::string(11 * kMiB, 'x') + R"("})";
         },
         Expect::untouched, "hook input is larger than"},
        {"binary_input", [](const Sandbox&, HookRun& run) { run.input = binary_noise(4096); },
         Expect::untouched, "not valid JSON"},
        {"deeply_nested_unclosed_input",
         [](const Sandbox&, HookRun& run) { run.input = std::string(kDeepNesting, '['); },
         Expect::untouched, "not valid JSON"},
        {"deeply_nested_array_input",
         [](const Sandbox&, HookRun& run) { run.input = deeply_nested_array(); }, Expect::untouched,
         "not a JSON object"},
        {"deeply_nested_member_beside_the_session",
         [](const Sandbox&, HookRun& run) {
             // The deep value sits beside a valid session id in a closed object. Depth alone must
             // not cost the user the notice, so the parser has to get through 100,000 levels and
             // still deliver the session.
             run.input = R"({"session_id":"test-session","deep":)" + deeply_nested_array() + "}";
         },
         Expect::notice},
        {"session_id_is_a_number",
         [](const Sandbox&, HookRun& run) { run.input = R"({"session_id":5})"; }, Expect::untouched,
         "session_id"},
        {"input_is_an_array", [](const Sandbox&, HookRun& run) { run.input = "[]"; },
         Expect::untouched, "not a JSON object"},
        {"input_is_a_string", [](const Sandbox&, HookRun& run) { run.input = R"("x")"; },
         Expect::untouched, "not a JSON object"},
        {"stop_hook_active_is_a_string",
         [](const Sandbox&, HookRun& run) {
             // The session id is good, yet the wrong type of the other member is expected to
             // reject the whole input rather than be ignored.
             run.input = R"({"session_id":"test-session","stop_hook_active":"yes"})";
         },
         Expect::untouched, "stop_hook_active"},
        {"input_with_invalid_utf8",
         [](const Sandbox&, HookRun& run) { run.input = "{\"session_id\":\"\xff\xfe\"}"; },
         Expect::untouched, "not valid JSON"},
        {"input_with_trailing_garbage",
         [](const Sandbox&, HookRun& run) {
             // The part before the garbage is a complete document, so a parser that stops at the
             // end of the first value would wrongly go on and queue a notice.
             run.input = std::string(kSessionDocument) + " trailing";
         },
         Expect::untouched, "not valid JSON"},
        {"input_without_session_id", [](const Sandbox&, HookRun& run) { run.input = "{}"; },
         Expect::untouched, "session_id"},

        // The perch record.
        {"info_json_missing",
         [](const Sandbox& sandbox, HookRun&) {
             fs::remove(sandbox.perch_dir(kPerchId) / "info.json");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_is_a_directory",
         [](const Sandbox& sandbox, HookRun&) {
             replace_with_directory(sandbox.perch_dir(kPerchId) / "info.json");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_is_a_fifo",
         [](const Sandbox& sandbox, HookRun&) {
             make_fifo(sandbox.perch_dir(kPerchId) / "info.json");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_is_a_looping_link",
         [](const Sandbox& sandbox, HookRun&) {
             // The relative target makes the link point to itself, so opening it fails however
             // often it is followed.
             replace_with_link(sandbox.perch_dir(kPerchId) / "info.json", "info.json");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_links_to_an_endless_device",
         [](const Sandbox& sandbox, HookRun&) {
             // Reading /dev/zero does not come to an end, so a reader that waits for end of file
             // before checking the size would hang or fill memory.
             replace_with_link(sandbox.perch_dir(kPerchId) / "info.json", "/dev/zero");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_malformed",
         [](const Sandbox& sandbox, HookRun&) { replace_info(sandbox, R"({"session_id":)"); },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_huge",
         [](const Sandbox& sandbox, HookRun&) {
             // The padding alone is 1 MiB and the JSON around it pushes the file just past that.
             // The session id is the right one, so accepting the record would show up as a notice.
             replace_info(sandbox, R"({"session_id":"test-session","padding":")" +
                                       std::string(kMiB, 'x') + R"("})");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_deeply_nested",
         [](const Sandbox& sandbox, HookRun&) { replace_info(sandbox, std::string(30000, '[')); },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_session_id_is_a_number",
         [](const Sandbox& sandbox, HookRun&) { replace_info(sandbox, R"({"session_id":5})"); },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_session_id_is_a_list",
         [](const Sandbox& sandbox, HookRun&) {
             replace_info(sandbox, R"({"session_id":["test-session"]})");
         },
         Expect::untouched, "skipping perch 'test-vesk'"},
        {"info_json_is_an_array",
         [](const Sandbox& sandbox, HookRun&) { replace_info(sandbox, "[]"); }, Expect::untouched,
         "skipping perch 'test-vesk'"},
        {"info_json_is_a_string",
         [](const Sandbox& sandbox, HookRun&) { replace_info(sandbox, R"("x")"); },
         Expect::untouched, "skipping perch 'test-vesk'"},

        // Entries of veskery beside the session's perch.
        {"file_in_veskery",
         [](const Sandbox& sandbox, HookRun&) { write_file(sandbox.veskery() / "a-file", "x"); },
         Expect::notice, "a-file"},
        {"dangling_link_in_veskery",
         [](const Sandbox& sandbox, HookRun&) {
             // Nothing in the sandbox has the target's name. The entry is to be named in a note,
             // while the session's own perch beside it still gets its notice.
             fs::create_symlink(sandbox.root() / "no-such-perch", sandbox.veskery() / "a-link");
         },
         Expect::notice, "a-link"},
        {"looping_link_in_veskery",
         [](const Sandbox& sandbox, HookRun&) {
             fs::create_symlink("a-loop", sandbox.veskery() / "a-loop");
         },
         Expect::notice, "a-loop"},
        // chmod 000 does not keep root out, so the unreadable perch is one whose record
        // cannot be opened by anyone.
        {"unreadable_perch_in_veskery",
         [](const Sandbox& sandbox, HookRun&) {
             fs::create_directory(sandbox.perch_dir("a-perch"));
             fs::create_symlink("info.json", sandbox.perch_dir("a-perch") / "info.json");
             // Comes last, because after the permissions are gone an ordinary user could no longer
             // create the link inside the directory.
             fs::permissions(sandbox.perch_dir("a-perch"), fs::perms::none);
         },
         Expect::notice, "a-perch"},
        {"veskery_is_a_file",
         [](const Sandbox& sandbox, HookRun& run) {
             // Takes the whole tree away, the seeded spool included, so that a plain file can have
             // the name; the flag is cleared below for that reason.
             fs::remove_all(sandbox.veskery());
             write_file(sandbox.veskery(), "x");
             run.spool_seeded = false;
         },
         Expect::untouched, "veskery"},
        {"two_perches_name_the_session",
         [](const Sandbox& sandbox, HookRun&) { sandbox.make_perch("a-twin"); }, Expect::notice,
         "also names session", "a-twin"},

        // The changelog.
        {"changelog_missing",
         [](const Sandbox& sandbox, HookRun&) { fs::remove(sandbox.changelog()); }, Expect::notice,
         "CHANGELOG.md", perch, std::pair{"unknown", "unknown"}},
        {"changelog_empty",
         [](const Sandbox& sandbox, HookRun&) { write_file(sandbox.changelog(), ""); },
         Expect::notice, "", perch, std::pair{"unknown", "unknown"}},
        {"changelog_with_crlf",
         [](const Sandbox& sandbox, HookRun&) {
             // The dates must come out as they do with plain line feeds, with no carriage return
             // attached to them.
             write_file(sandbox.changelog(), with_crlf(kSixEntryChangelog));
         },
         Expect::notice, "", perch, std::pair{"2026-05-15", "2026-05-16"}},
        {"changelog_huge",
         [](const Sandbox& sandbox, HookRun&) {
             // The filler line has 23 bytes, so 11 MiB / 23 gives 501,492 lines, or 11,534,316
             // bytes. The real headings stand before it, and their dates must be found although
             // the file is this large.
             write_file(sandbox.changelog(),
                        std::string(kSixEntryChangelog) +
                            repeated("- an old entry of many\n", 11 * kMiB / 23));
         },
         Expect::notice, "", perch, std::pair{"2026-05-15", "2026-05-16"}},
        {"changelog_oddly_headed",
         [](const Sandbox& sandbox, HookRun&) {
             // The two versions part ways here. A 1.10.9 heading with a space and more text after
             // its date still counts and gives 2026-05-15. No 1.10.10 heading counts, among them
             // one dated 30 February and one with markup directly against the date, so the new
             // date is unknown.
             write_file(sandbox.changelog(), kOddlyHeadedChangelog);
         },
         // Text after the date is allowed, and never reaches the notice.
         Expect::notice, "", perch, std::pair{"2026-05-15", "unknown"}},
        {"changelog_binary",
         [](const Sandbox& sandbox, HookRun&) {
             write_file(sandbox.changelog(), binary_noise(64 * 1024));
         },
         Expect::notice, "", perch, std::pair{"unknown", "unknown"}},
        {"changelog_is_a_directory",
         [](const Sandbox& sandbox, HookRun&) { replace_with_directory(sandbox.changelog()); },
         Expect::notice, "CHANGELOG.md", perch, std::pair{"unknown", "unknown"}},
        {"changelog_is_a_fifo",
         [](const Sandbox& sandbox, HookRun&) { make_fifo(sandbox.changelog()); }, Expect::notice,
         "CHANGELOG.md", perch, std::pair{"unknown", "unknown"}},

        // The sentinel.
        {"sentinel_empty",
         [](const Sandbox& sandbox, HookRun&) { write_file(sandbox.sentinel(), ""); },
         Expect::first_install, "sentinel"},
        {"sentinel_with_byte_order_mark",
         [](const Sandbox& sandbox, HookRun&) {
             // The mark must be skipped and the old version behind it read. If it spoiled the
             // parse, the run would look like a first install and the notice would be lost.
             write_file(sandbox.sentinel(), "\xEF\xBB\xBF" + sentinel_text(kOldVersion));
         },
         Expect::notice, "", perch, std::pair{"2026-05-15", "2026-05-16"}},
        {"sentinel_huge",
         [](const Sandbox& sandbox, HookRun&) {
             // The version at the front is valid, but a file of this size is to be refused as a
             // whole, so the run ends like a first install.
             write_file(sandbox.sentinel(),
                        R"({"version":"1.10.9","padding":")" + std::string(kMiB, 'x') + R"("})");
         },
         Expect::first_install, "sentinel"},
        {"sentinel_deeply_nested",
         [](const Sandbox& sandbox, HookRun&) {
             write_file(sandbox.sentinel(), std::string(30000, '['));
         },
         Expect::first_install, "sentinel"},
        {"sentinel_is_a_directory",
         [](const Sandbox& sandbox, HookRun&) { replace_with_directory(sandbox.sentinel()); },
         Expect::untouched, "last-seen-version.json", perch, std::nullopt,
         [](const Sandbox& sandbox) { EXPECT_TRUE(fs::is_directory(sandbox.sentinel())); }},
        {"sentinel_is_a_fifo",
         [](const Sandbox& sandbox, HookRun&) { make_fifo(sandbox.sentinel()); },
         Expect::first_install, "sentinel"},
        {"sentinel_links_to_a_recorded_version",
         [](const Sandbox& sandbox, HookRun&) {
             // The old version is read through the link, which is why a notice is expected. The
             // update must then replace the link and not follow it: afterwards the sentinel's name
             // gives the current version, while elsewhere.json still holds the old one.
             write_file(sandbox.root() / "elsewhere.json", sentinel_text(kOldVersion));
             replace_with_link(sandbox.sentinel(), sandbox.root() / "elsewhere.json");
         },
         Expect::notice, "", perch, std::nullopt,
         [](const Sandbox& sandbox) {
             EXPECT_EQ(read_file(sandbox.root() / "elsewhere.json"), sentinel_text(kOldVersion))
                 << "the tool wrote through the link";
         }},
        {"sentinel_is_a_dangling_link",
         [](const Sandbox& sandbox, HookRun&) {
             // A missing target counts as no sentinel, so the current version is recorded without
             // a notice. Writing through the link would create nowhere.json, which the last check
             // looks for.
             replace_with_link(sandbox.sentinel(), sandbox.root() / "nowhere.json");
         },
         Expect::first_install, "", perch, std::nullopt,
         [](const Sandbox& sandbox) {
             EXPECT_FALSE(fs::exists(sandbox.root() / "nowhere.json"))
                 << "the tool wrote through the link";
         }},
        {"sentinel_links_to_an_endless_device",
         [](const Sandbox& sandbox, HookRun&) {
             replace_with_link(sandbox.sentinel(), "/dev/zero");
         },
         Expect::first_install, "sentinel"},
        {"sentinel_version_with_markup",
         [](const Sandbox& sandbox, HookRun&) {
             // The value must be refused whole and not cut down to the 1.10.9 at its start, so no
             // notice follows.
             write_file(sandbox.sentinel(), R"({"version":"1.10.9<script>alert(1)</script>"})");
         },
         Expect::first_install, "sentinel"},
        {"sentinel_version_with_a_line_break",
         [](const Sandbox& sandbox, HookRun&) {
             // In the raw string the backslash and the n stay two characters, so the file is valid
             // JSON and the line break appears only once the value is decoded. The version check
             // has to work on the decoded text.
             write_file(sandbox.sentinel(), R"({"version":"1.10.9\n</old>"})");
         },
         Expect::first_install, "sentinel"},
        {"sentinel_with_markup_beside_the_version",
         [](const Sandbox& sandbox, HookRun&) {
             // Markup in a member that the notice does not use is no reason to refuse the file;
             // the version is still taken from it.
             write_file(sandbox.sentinel(),
                        R"({"version":"1.10.9","note":"<script>alert(1)</script>"})");
         },
         Expect::notice, "", perch, std::pair{"2026-05-15", "2026-05-16"}},
        {"sentinel_version_is_a_number",
         [](const Sandbox& sandbox, HookRun&) {
             write_file(sandbox.sentinel(), R"({"version":1.109})");
         },
         Expect::first_install, "sentinel"},

        {"temporary_sentinel_of_a_killed_run",
         [](const Sandbox& sandbox, HookRun&) {
             // The file is named last-seen-version.json.4194304.17.tmp, with the process id after
             // the sentinel's name. As no process can have that id, the run is expected to take
             // the file for a leftover and delete it.
             write_file(
                 sandbox.root() / ("last-seen-version.json." + std::string(kDeadPid) + ".17.tmp"),
                 R"({"versi)");
         },
         Expect::notice, "", perch, std::nullopt,
         [](const Sandbox& sandbox) {
             EXPECT_FALSE(fs::exists(
                 sandbox.root() / ("last-seen-version.json." + std::string(kDeadPid) + ".17.tmp")))
                 << "left behind";
         }},

        // The product home.
        {"kvr_home_unset", [](const Sandbox&, HookRun& run) { run.environment.erase("KVR_HOME"); },
         Expect::untouched, ".kvr/veskery", perch, std::nullopt,
         [](const Sandbox& sandbox) { EXPECT_FALSE(fs::exists(sandbox.root() / ".kvr")); }},
        {"kvr_home_and_home_unset",
         [](const Sandbox&, HookRun& run) {
             // The case before this one loses KVR_HOME alone and its note speaks of .kvr/veskery.
             // With HOME gone too there is no place left to fall back on, so the note is about the
             // product home itself.
             run.environment.erase("KVR_HOME");
             run.environment.erase("HOME");
         },
         Expect::untouched, "product home"},
        {"kvr_home_missing",
         [](const Sandbox& sandbox, HookRun& run) {
             // The path must stay absent: a run that finds no home may not create one. The
             // sandbox's usual home is still on disk, so the common checks on its sentinel and
             // spool apply here as well.
             run.environment["KVR_HOME"] = (sandbox.root() / "no-such-home").string();
         },
         Expect::untouched, "no-such-home/veskery", perch, std::nullopt,
         [](const Sandbox& sandbox) { EXPECT_FALSE(fs::exists(sandbox.root() / "no-such-home")); }},
        // Root ignores file modes, so the home nobody can write is one below a regular file.
        {"kvr_home_cannot_be_written",
         [](const Sandbox& sandbox, HookRun& run) {
             write_file(sandbox.root() / "a-file", "x");
             run.environment["KVR_HOME"] = (sandbox.root() / "a-file" / "home").string();
         },
         Expect::untouched, "a-file/home"},
        {"lock_file_is_a_directory",
         [](const Sandbox& sandbox, HookRun&) { fs::create_directory(sandbox.lock_file()); },
         Expect::untouched, ".vesk.lock"},

        // The spool.
        {"spool_corrupt",
         [](const Sandbox& sandbox, HookRun& run) {
             // The header and the schema page stay; the pages of the rows turn to noise.
             auto bytes = read_file(sandbox.spool()).value();
             // The seeded spool must be longer than 4096 bytes for this to reach its row pages.
             // The tool then opens what looks like a database and meets the damage only when it
             // reads further.
             std::fill(bytes.begin() + 4096, bytes.end(), '\xA5');
             plant_spool(sandbox, run, std::move(bytes));
         },
         Expect::untouched, "spool.db"},
        {"spool_not_a_database",
         [](const Sandbox& sandbox, HookRun& run) {
             // Gives 12 bytes times 400, or 4800 bytes of text without the header that SQLite
             // looks for at the start of a database.
             plant_spool(sandbox, run, repeated("no database\n", 400));
         },
         Expect::untouched, "spool.db"},
        {"spool_is_a_directory",
         [](const Sandbox& sandbox, HookRun& run) {
             // The seeded file has to go first, since a directory cannot be created over it.
             drop_spool(sandbox, run);
             fs::create_directory(sandbox.spool());
         },
         Expect::untouched, "spool.db"},
        // Links and special files at the spool's name and beside it: refused before
        // SQLite opens anything, so nothing is written through a link and no FIFO
        // holds the turn up.
        {"spool_links_to_another_programs_database",
         [](const Sandbox& sandbox, HookRun& run) {
             // The database and its copy must exist before the link does, so that the later
             // comparison has a state from before the run.
             make_other_database(sandbox);
             link_spool_to(sandbox, run, other_database(sandbox));
         },
         Expect::untouched, "spool.db is a symbolic link", perch, std::nullopt,
         expect_other_database_unchanged},
        {"spool_links_to_dev_null",
         [](const Sandbox& sandbox, HookRun& run) { link_spool_to(sandbox, run, "/dev/null"); },
         Expect::untouched, "spool.db is a symbolic link", perch, std::nullopt,
         [](const Sandbox&) { EXPECT_FALSE(fs::exists("/dev/null-journal")); }},
        {"spool_is_a_dangling_link",
         [](const Sandbox& sandbox, HookRun& run) {
             // The target does not exist. SQLite would create it on opening through the link, and
             // that is what the last check looks for.
             link_spool_to(sandbox, run, sandbox.root() / "nowhere.db");
         },
         Expect::untouched, "spool.db is a symbolic link", perch, std::nullopt,
         [](const Sandbox& sandbox) { EXPECT_FALSE(fs::exists(sandbox.root() / "nowhere.db")); }},
        {"spool_is_a_fifo",
         [](const Sandbox& sandbox, HookRun& run) {
             drop_spool(sandbox, run);
             // With the empty suffix the FIFO takes the spool's own name. Going through this
             // helper also registers it for removal, without which the later count of rows would
             // open it.
             plant_beside_spool(sandbox, run, "", make_fifo);
         },
         Expect::untouched, "spool.db is not a regular file"},
        {"spool_journal_is_a_fifo",
         [](const Sandbox& sandbox, HookRun& run) {
             // The spool itself stays in place and seeded, so the earlier row is checked after the
             // run. SQLite looks for a journal when it opens a database, which is how it would
             // come upon the FIFO.
             plant_beside_spool(sandbox, run, "-journal", make_fifo);
         },
         Expect::untouched, "spool.db-journal is not a regular file"},
        {"spool_journal_is_a_fifo_beside_no_spool",
         [](const Sandbox& sandbox, HookRun& run) {
             // Without a spool the tool would have to create one, and a leftover name beside it
             // must stop that as well.
             drop_spool(sandbox, run);
             plant_beside_spool(sandbox, run, "-journal", make_fifo);
         },
         Expect::untouched, "spool.db-journal is not a regular file"},
        {"spool_journal_links_to_another_programs_database",
         [](const Sandbox& sandbox, HookRun& run) {
             make_other_database(sandbox);
             // Capturing by reference is fine, because plant_beside_spool calls the function
             // before it returns.
             plant_beside_spool(sandbox, run, "-journal", [&](const fs::path& journal) {
                 fs::create_symlink(other_database(sandbox), journal);
             });
         },
         Expect::untouched, "spool.db-journal is a symbolic link", perch, std::nullopt,
         expect_other_database_unchanged},
        {"spool_wal_is_a_fifo",
         [](const Sandbox& sandbox, HookRun& run) {
             plant_beside_spool(sandbox, run, "-wal", make_fifo);
         },
         Expect::untouched, "spool.db-wal is not a regular file"},
        {"spool_shm_links_to_dev_zero",
         [](const Sandbox& sandbox, HookRun& run) {
             plant_beside_spool(sandbox, run, "-shm",
                                [](const fs::path& shm) { fs::create_symlink("/dev/zero", shm); });
         },
         Expect::untouched, "spool.db-shm is a symbolic link"},
        {"spool_shm_is_a_directory",
         [](const Sandbox& sandbox, HookRun& run) {
             // The directory stays empty, which the test body relies on: fs::remove deletes a
             // directory only when nothing is in it.
             plant_beside_spool(sandbox, run, "-shm",
                                [](const fs::path& shm) { fs::create_directory(shm); });
         },
         Expect::untouched, "spool.db-shm is not a regular file"},
        {"lock_file_is_a_fifo",
         [](const Sandbox& sandbox, HookRun&) { make_fifo(sandbox.lock_file()); },
         Expect::untouched, ".vesk.lock"},
        {"perch_index_links_elsewhere",
         [](const Sandbox& sandbox, HookRun&) {
             // The target directory is made first and must still be empty after the run. Losing
             // the index does not matter for the notice, which is still expected.
             fs::create_directory(sandbox.root() / "elsewhere");
             fs::create_directory_symlink(sandbox.root() / "elsewhere",
                                          sandbox.root() / ".vesk-perch-index");
         },
         Expect::notice, "", perch, std::nullopt,
         [](const Sandbox& sandbox) {
             EXPECT_TRUE(fs::is_empty(sandbox.root() / "elsewhere"))
                 << "the tool wrote through the link";
         }},

        // What killed turns left behind: removed, as their writer is gone.
        {"temporary_spool_of_a_killed_run",
         [](const Sandbox& sandbox, HookRun&) {
             // A hard link is a second name for the spool's own file. The run must remove this
             // name without harming the data, and the check for the earlier row proves that the
             // spool survived.
             fs::create_hard_link(sandbox.spool(), sandbox.spool().string() + "." +
                                                       std::string(kDeadPid) + ".17.tmp");
         },
         Expect::notice, "", perch, std::nullopt,
         [](const Sandbox& sandbox) {
             EXPECT_FALSE(
                 fs::exists(sandbox.spool().string() + "." + std::string(kDeadPid) + ".17.tmp"))
                 << "left behind";
         }},
        {"temporary_index_entry_of_a_killed_run",
         [](const Sandbox& sandbox, HookRun&) {
             fs::create_directory(sandbox.root() / ".vesk-perch-index");
             // Here the process id stands directly before .tmp, without the further number that
             // the temporary names of the sentinel and the spool carry.
             write_file(sandbox.root() / ".vesk-perch-index" /
                            ("0123456789abcdef." + std::string(kDeadPid) + ".tmp"),
                        "test-vesk");
         },
         Expect::notice, "", perch, std::nullopt,
         // The turn may remember its perch beside it (when veskery/ has settled), so
         // only the killed run's entry must be gone.
         [](const Sandbox& sandbox) {
             EXPECT_FALSE(fs::exists(sandbox.root() / ".vesk-perch-index" /
                                     ("0123456789abcdef." + std::string(kDeadPid) + ".tmp")))
                 << "left behind";
         }},

        {"spool_empty_file",
         [](const Sandbox& sandbox, HookRun& run) {
             // Clears the flag along with the file. A file of zero bytes counts as an empty
             // database for SQLite, so the run can fill it and queue the notice.
             drop_spool(sandbox, run);
             write_file(sandbox.spool(), "");
         },
         Expect::notice},

        // Standard streams the host left closed: the notes must not land in a file.
        {"stdout_closed", [](const Sandbox&, HookRun& run) { run.closed.out = true; },
         Expect::notice},
        {"stderr_closed_with_something_to_say",
         [](const Sandbox& sandbox, HookRun& run) {
             // A new file gets the lowest free descriptor, so with standard error closed a file
             // the tool opens could become descriptor 2 and receive the notes. The missing
             // changelog gives the run something to say, and the scan for notes in files finds a
             // misplaced one. The row names no expected note, as none can be read back.
             run.closed.err = true;
             fs::remove(sandbox.changelog());
         },
         Expect::notice},
        {"stdout_and_stderr_closed_with_something_to_say",
         [](const Sandbox& sandbox, HookRun& run) {
             run.closed = ClosedStreams{.out = true, .err = true};
             fs::remove(sandbox.changelog());
         },
         Expect::notice},
    };
}

// Every perch directory's version-change rows, by perch id.
std::map<std::string, std::size_t> notices_by_perch(const Sandbox& sandbox) {
    std::map<std::string, std::size_t> notices;
    std::error_code error;
    // The error code form keeps a veskery that is a file or is missing from throwing: the loop is
    // skipped and the map stays empty, as the untouched cases expect.
    for (fs::directory_iterator entry(sandbox.veskery(), error), end; !error && entry != end;
         entry.increment(error)) {
        // Perches without a notice are left out, so comparing the map with a single entry also
        // shows that no other perch listed here received one.
        if (const auto count = version_change_rows(entry->path() / "spool.db").size(); count > 0) {
            notices[entry->path().filename().string()] = count;
        }
    }
    return notices;
}

// Regular files under the sandbox that hold one of the tool's notes.
std::vector<fs::path> files_holding_notes(const Sandbox& sandbox) {
    std::vector<fs::path> holders;
    std::error_code error;
    // Links to directories are not followed by default, so looping links cannot trap the walk. An
    // error ends it with what was found so far.
    for (fs::recursive_directory_iterator entry(sandbox.root(), error), end; !error && entry != end;
         entry.increment(error)) {
        // Entries for which read_file gives no contents are passed over.
        if (const auto contents = read_file(entry->path());
            contents && contents->find(kNotePrefix) != std::string::npos) {
            holders.push_back(entry->path());
        }
    }
    return holders;
}

class HookIdleMeetsBadInput : public ::testing::TestWithParam<BadInput> {};

// Uses EXPECT nearly throughout, so that a single run shows all the promises a case breaks and not
// just the first.
TEST_P(HookIdleMeetsBadInput, ExitsZeroQuietlyKeepsEveryRowAndSaysWhatItSkipped) {
    const BadInput& bad = GetParam();
    const Sandbox sandbox;
    sandbox.lay_out_mismatch();
    // The row of another sender goes in before the case is arranged, so a case can damage, replace
    // or drop the spool that holds it.
    seed_foreign_row(sandbox.spool());
    HookRun run{.environment = sandbox.environment()};
    bad.arrange(sandbox, run);
    // Read after arranging, so an untouched sentinel means the one the case planted and not the
    // one from the usual layout.
    const auto sentinel_before = read_file(sandbox.sentinel());

    const auto outcome = run_vesk({"hook-idle"}, run.environment, run.input, run.closed);
    // Has to come before the checks that open the spool. symlink_status looks at the link itself,
    // so a link to a device is judged as a link; a missing path or a regular file means that the
    // tool removed or replaced what was planted. Removing a link leaves its target alone.
    for (const auto& planted : run.remove_after_run) {
        EXPECT_TRUE(fs::symlink_status(planted).type() != fs::file_type::not_found &&
                    !fs::is_regular_file(fs::symlink_status(planted)))
            << planted << " was replaced";
        fs::remove(planted);
    }

    // Catches the cases built on FIFOs and endless devices, where a careless open or read does not
    // return.
    EXPECT_FALSE(outcome.timed_out) << "the run hung";
    EXPECT_EQ(outcome.status.exit_code(), 0) << outcome.stderr_bytes;
    EXPECT_TRUE(is_blank(outcome.stdout_bytes)) << outcome.stdout_bytes;
    EXPECT_TRUE(are_hook_notes(outcome.stderr_bytes));
    // An empty text asks for nothing; it does not demand that the run stay silent on standard
    // error.
    if (!bad.note.empty()) {
        EXPECT_NE(outcome.stderr_bytes.find(bad.note), std::string::npos)
            << "no note mentions '" << bad.note << "'; standard error:\n"
            << outcome.stderr_bytes;
    }
    if (run.spool_seeded) {
        EXPECT_TRUE(holds_foreign_row(sandbox.spool())) << "the row queued earlier is gone";
    }
    // Compares the whole file, so even an attempted repair or a rewritten header would count as a
    // change.
    if (run.spool_bytes) {
        EXPECT_EQ(read_file(sandbox.spool()), run.spool_bytes)
            << "the tool changed a spool it cannot use";
    }
    for (const auto& holder : files_holding_notes(sandbox)) {
        ADD_FAILURE() << "a note landed in " << holder;
    }

    const auto notices = notices_by_perch(sandbox);
    switch (bad.expect) {
        case Expect::untouched:
            EXPECT_TRUE(notices.empty()) << "a notice was queued";
            EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_before);
            break;
        case Expect::first_install:
            EXPECT_TRUE(notices.empty()) << "a notice was queued";
            EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
            break;
        case Expect::notice: {
            // One comparison covers three faults: no notice, a second notice in the same perch,
            // and a notice in the wrong one.
            EXPECT_EQ(notices, (std::map<std::string, std::size_t>{{bad.notice_perch, 1}}));
            EXPECT_EQ(read_file(sandbox.sentinel()), sentinel_text(kCurrentVersion));
            const auto rows = version_change_rows(sandbox.spool(bad.notice_perch));
            // Leaves the test at once on a wrong count, because the lines below use the first row
            // and an empty list has none.
            ASSERT_EQ(rows.size(), 1U);
            EXPECT_TRUE(is_clean_notice(rows.front().body));
            // From 1.10.9 to 1.10.10 is one step. The same number is demanded when the changelog
            // is missing, empty or noise, so the count must not depend on reading it.
            EXPECT_EQ(notice_field(rows.front().body, "step_count"), "1");
            if (bad.dates) {
                EXPECT_EQ(notice_field(rows.front().body, "old_date"), bad.dates->first);
                EXPECT_EQ(notice_field(rows.front().body, "new_date"), bad.dates->second);
            }
            break;
        }
    }
    // Runs last, when the paths in remove_after_run are already gone. Such a check can look at
    // what a link led to, but no longer at the planted link or FIFO.
    if (bad.also) {
        bad.also(sandbox);
    }
}

// Makes one test of each row, with the row's name at the end of the test name, so a filter such as
// *spool_is_a_fifo picks out a single case.
INSTANTIATE_TEST_SUITE_P(Table, HookIdleMeetsBadInput, ::testing::ValuesIn(bad_inputs()),
                         [](const ::testing::TestParamInfo<BadInput>& param_info) {
                             return param_info.param.name;
                         });

}  // namespace
}  // namespace vc_robustness
