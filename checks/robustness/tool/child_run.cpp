/*
 * Starts a child process with a chosen environment and gives it its whole input. start_child
 * returns the running child, and close_input_after then writes to its input pipe and closes it,
 * which is what lets the child see end of file.
 */
#include "child_run.hpp"

#include <system_error>

#include <vc_process/sigpipe_block.hpp>
#include <vc_testkit/child_run.hpp>

namespace vc_robustness {

using vc_process::ChildStream;

vc_process::ChildProcess start_child(const std::vector<std::string>& argv,
                                     const Environment& environment, ClosedStreams closed) {
    // An empty argv throws std::out_of_range at the first initializer, before begin() + 1 is
    // formed.
    return vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = argv.at(0),
        .arguments = {argv.begin() + 1, argv.end()},
        .environment = vc_testkit::exact_environment(environment),
        .input = ChildStream::pipe(),
        .output = closed.out ? ChildStream::closed() : ChildStream::pipe(),
        .errors = closed.err ? ChildStream::closed() : ChildStream::pipe(),
    });
}

void close_input_after(vc_process::ChildProcess& child, std::string_view input) {
    vc_process::SigpipeBlock sigpipe;
    try {
        child.input().write_all(input);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::broken_pipe) {
            throw std::system_error(error.code(), "cannot write the child's input");
        }
        // A child that stopped reading is no failure, but the write also raised SIGPIPE, which
        // must not stay pending.
        sigpipe.take_back_raised_signal();
    }
    child.input().reset();
}

}  // namespace vc_robustness
