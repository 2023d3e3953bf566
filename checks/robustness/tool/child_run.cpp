#include "child_run.hpp"

#include <system_error>
#include <utility>

#include <vc_process/communicate.hpp>
#include <vc_process/sigpipe_block.hpp>

namespace vc_robustness {

using vc_process::ChildStream;

vc_process::ChildProcess start_child(const std::vector<std::string>& argv,
                                     const Environment& environment, ClosedStreams closed) {
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    return vc_process::ChildProcess::spawn(vc_process::Command{
        .executable = argv.at(0),
        .arguments = {argv.begin() + 1, argv.end()},
        .environment = std::move(variables),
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
        sigpipe.take_back_raised_signal();
    }
    child.input().reset();
}

vc_process::Communication finish_child(vc_process::ChildProcess& child, std::string_view input,
                                       std::chrono::milliseconds limit) {
    return vc_process::communicate(child, input, std::chrono::steady_clock::now() + limit);
}

}  // namespace vc_robustness
