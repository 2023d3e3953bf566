/*
 * Turns the record of one tool run and the paths of its kept state into the text of a sh script;
 * nothing is run or written here. Paths, arguments and environment values are quoted for sh, while
 * environment names and the process id go in bare. The script's steps depend on their order: copy
 * the state, rewrite the process ids in the copy, enter the working directory, change the
 * environment, then exec the tool.
 */
#include "rerun_script.hpp"

#include <string_view>

#include "shell_word.hpp"

namespace vc_suite {
namespace {

// A value for sh that names the copy wherever it named the sandbox root.
std::string value_word(const std::string& value, const std::filesystem::path& sandbox_root) {
    const std::string& root = sandbox_root.native();
    if (value == root) {
        return "\"$scratch\"";
    }
    // The added slash keeps siblings out: with root /tmp/a, the value /tmp/a/x becomes
    // "$scratch"'/x', which sh reads as one word, but /tmp/ab stays as it is.
    if (value.starts_with(root + "/")) {
        return "\"$scratch\"" + shell_word(std::string_view(value).substr(root.size()));
    }
    return shell_word(value);
}

std::string absolute_executable(const ToolRunRecord& record) {
    // exec would look up a bare name in PATH, so a relative path is joined to the working
    // directory: ../bin/t in /w gives /bin/t.
    return record.executable.is_absolute()
               ? record.executable.native()
               : (record.working_directory / record.executable).lexically_normal().native();
}

}  // namespace

std::string rerun_script(const ToolRunRecord& record, const KeptRunState& kept) {
    const std::string pid = std::to_string(kept.suite_pid);
    std::string script =
        "#!/bin/sh\n"
        "# Repeats a vesk run of a failed test against the sandbox as that run met it.\n"
        "# Usage: sh rerun-vesk-<n>.sh [DIRECTORY]\n"
        "# The state is copied into DIRECTORY (which must not exist yet), else into a\n"
        "# new directory from mktemp -d, and left there to look at.\n"
        "if [ \"$#\" -gt 0 ]; then\n"
        "    mkdir -- \"$1\" || exit\n"
        "    scratch=$(cd -- \"$1\" && pwd) || exit\n"
        "else\n"
        "    scratch=$(mktemp -d) || exit\n"
        "fi\n"
        "cp -RPp -- " +
        shell_word(kept.state.native() + "/.") +
        " \"$scratch\" || exit\n"
        "echo \"the copy of the sandbox is in $scratch\" >&2\n"
        "# The perches named the suite's process as alive; this one becomes the tool.\n"
        "for info in \"$scratch\"/veskery/*/info.json; do\n"
        "    [ -f \"$info\" ] || continue\n"
        "    sed -e 's/\"pid\":" +
        pid + ",/\"pid\":'\"$$\"',/' -e 's/\"parent_pid\":" + pid +
        ",/\"parent_pid\":'\"$$\"',/' \"$info\" >\"$info.rerun\" || exit\n"
        "    touch -r \"$info\" \"$info.rerun\" && mv -f -- \"$info.rerun\" \"$info\" || exit\n"
        "done\n"
        "cd -- " +
        shell_word(record.working_directory.native()) + " || exit\n";
    for (const auto& [name, value] : record.environment_changes) {
        script +=
            value ? name + "=" + value_word(*value, kept.sandbox_root) + "\nexport " + name + "\n"
                  : "unset " + name + "\n";
    }
    // exec keeps the shell's process id, so the $$ written into the info.json files is the tool's
    // own.
    script += "exec " + shell_word(absolute_executable(record));
    for (const std::string& argument : record.arguments) {
        script += ' ' + shell_word(argument);
    }
    script += kept.input ? " <" + shell_word(kept.input->native()) + "\n" : " </dev/null\n";
    return script;
}

}  // namespace vc_suite
