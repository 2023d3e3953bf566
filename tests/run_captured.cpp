#include "run_captured.hpp"

#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <vctest/check.hpp>

#include "child_process.hpp"
#include "posix_fd.hpp"

extern char** environ;

namespace version_changelog {
namespace {

std::vector<std::string> child_environment(const ToolCommand& command) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        merged.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    for (const auto& [name, value] : command.env_changes()) {
        if (value) {
            merged.insert_or_assign(name, *value);
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> entries;
    entries.reserve(merged.size());
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
    return entries;
}

// A child that closes its input early makes the write fail with EPIPE; the
// signal that comes with it is blocked on this thread so the suite survives.
void write_document(FileDescriptor input, const std::string& document) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    try {
        input.write_all(document);
        input.close();
    } catch (const std::system_error&) {
        // The child stopped reading; what it did is judged by its outcome.
    }
}

void drain(FileDescriptor output, std::string& into) {
    try {
        into = output.read_to_end();
    } catch (const std::system_error&) {
        into.clear();
    }
}

}  // namespace

CapturedRun run_captured(ToolCommand command, std::string_view failure_message,
                         std::source_location where) {
    const auto stop = [&](const std::system_error& error) {
        vctest::fail(std::string(failure_message) + ": " + error.code().message(), where);
    };

    std::string stdout_bytes;
    std::string stderr_bytes;
    // Declared before the child so that, should anything throw, the child is
    // killed and reaped before these threads are joined.
    std::jthread writer;
    std::jthread stdout_reader;
    std::jthread stderr_reader;

    Pipe input;
    Pipe output;
    Pipe errors;
    try {
        input = Pipe::create();
        output = Pipe::create();
        errors = Pipe::create();
    } catch (const std::system_error& error) {
        stop(error);
    }

    std::vector<std::string> arguments{command.executable().string()};
    arguments.insert(arguments.end(), command.arguments().begin(), command.arguments().end());

    std::optional<ChildProcess> child;
    try {
        child.emplace(ChildProcess::spawn(command.executable(), arguments, child_environment(command),
                                          {input.read_end.get(), output.write_end.get(),
                                           errors.write_end.get()}));
    } catch (const std::system_error& error) {
        stop(error);
    }
    // The child holds its own copies; ours would keep the pipes from ending.
    input.read_end = FileDescriptor();
    output.write_end = FileDescriptor();
    errors.write_end = FileDescriptor();

    if (command.document()) {
        writer = std::jthread(write_document, std::move(input.write_end), std::cref(*command.document()));
    }
    stdout_reader = std::jthread(drain, std::move(output.read_end), std::ref(stdout_bytes));
    stderr_reader = std::jthread(drain, std::move(errors.read_end), std::ref(stderr_bytes));

    if (writer.joinable()) writer.join();
    input.write_end = FileDescriptor();  // no document: the child reads end of input

    ExitStatus status = ExitStatus::exited(0);
    try {
        status = child->wait();
    } catch (const std::system_error& error) {
        stop(error);
    }
    stdout_reader.join();
    stderr_reader.join();
    return CapturedRun{status, std::move(stdout_bytes), std::move(stderr_bytes)};
}

}  // namespace version_changelog
