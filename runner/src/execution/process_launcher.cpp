#include "execution/process_launcher.hpp"

#include <cerrno>
#include <system_error>

#include <vc_process/command.hpp>
#include <vc_process/deadline.hpp>
#include <vc_process/pipe.hpp>

#include "execution/child_protocol.hpp"
#include "execution/high_descriptors.hpp"

extern char** environ;

namespace vctest {
namespace {

constexpr const char* self_executable = "/proc/self/exe";

bool is_protocol_variable(std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return name == child_test_name_variable || name == child_thread_number_variable;
}

std::string variable(std::string_view name, std::string_view value) {
    std::string entry(name);
    entry += '=';
    entry += value;
    return entry;
}

vc_process::ChildProcess spawn(const vc_process::Command& command, const std::string& what) {
    try {
        return vc_process::ChildProcess::spawn(command);
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot start " + what);
    }
}

vc_process::FileDescriptor watch(const vc_process::ChildProcess& process, const std::string& what) {
    try {
        return above_standard_streams(process.watch());
    } catch (const std::system_error& error) {
        throw std::system_error(error.code(), "cannot watch " + what);
    }
}

}  // namespace

ProcessLauncher::ProcessLauncher(std::string program, bool capture)
    : program_(std::move(program)), capture_(capture) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!is_protocol_variable(*entry)) {
            environment_.emplace_back(*entry);
        }
    }
}

void ProcessLauncher::start(std::size_t index, const TestDescriptor& test, unsigned thread_number) {
    vc_process::Pipe result = pipe_above_standard_streams();
    vc_process::Pipe output;
    // The command line names the test the way one would run it alone, so a
    // process listing shows which test a child runs; the child itself goes by
    // the variables.
    std::string name(test.name);
    vc_process::Command command{
        .executable = self_executable, .arguments = {"--exact", name}, .program_name = program_};
    command.environment = environment_;
    command.environment.push_back(variable(child_test_name_variable, name));
    command.environment.push_back(
        variable(child_thread_number_variable, std::to_string(thread_number)));
    if (capture_) {
        output = pipe_above_standard_streams();
        command.output = vc_process::ChildStream::from(output.write_end.get());
        command.errors = vc_process::ChildStream::from(output.write_end.get());
    }
    command.passed_descriptors.push_back({result.write_end.get(), child_result_fd});

    const std::string what = "the process of test " + name;
    vc_process::ChildProcess process = spawn(command, what);
    vc_process::FileDescriptor ended = watch(process, what);
    const auto started = Clock::now();
    result.read_end.set_non_blocking();
    if (capture_) {
        output.read_end.set_non_blocking();
    }
    children_.push_back(Child{index,
                              &test,
                              started,
                              std::move(process),
                              std::move(ended),
                              std::move(output.read_end),
                              std::move(result.read_end),
                              {},
                              {}});
}

void ProcessLauncher::take_finished(std::vector<Finished>& finished) {
    if (!children_.empty()) {
        poll_children(0, finished);
    }
}

void ProcessLauncher::wait_finished(std::optional<Clock::time_point> deadline,
                                    std::vector<Finished>& finished,
                                    const std::function<void()>& before_sleeping) {
    const std::size_t before = finished.size();
    take_finished(finished);
    if (finished.size() != before || children_.empty()) {
        return;
    }
    before_sleeping();
    while (finished.size() == before) {
        if (poll_children(vc_process::milliseconds_until(deadline), finished)) {
            return;
        }
    }
}

bool ProcessLauncher::poll_children(int timeout_ms, std::vector<Finished>& finished) {
    // Per child: its pidfd, then its result pipe and output pipe while open.
    std::vector<pollfd>& polled = polled_;
    polled.clear();
    for (const Child& child : children_) {
        polled.push_back(pollfd{child.ended.get(), POLLIN, 0});
        polled.push_back(pollfd{child.result.get(), POLLIN, 0});
        polled.push_back(pollfd{child.output.get(), POLLIN, 0});
    }
    int ready = 0;
    do {
        ready = ::poll(polled.data(), polled.size(), timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch the test processes");
    }
    if (ready == 0) {
        return true;
    }

    auto child = children_.begin();
    for (std::size_t at = 0; at < polled.size(); at += 3) {
        if (polled[at + 1].revents != 0) {
            child->result.read_available(child->record);
        }
        if (polled[at + 2].revents != 0) {
            child->output.read_available(child->captured);
        }
        if (polled[at].revents != 0) {
            finished.push_back(end_child(*child));
            child = children_.erase(child);
        } else {
            ++child;
        }
    }
    return false;
}

TestLauncher::Finished ProcessLauncher::end_child(Child& child) {
    const int wait_status = child.process.wait().raw();
    // Everything the child wrote is in the pipes now; a process it left
    // behind may hold them open, so take what is there instead of waiting
    // for the end.
    child.result.read_available(child.record);
    child.output.read_available(child.captured);

    const ChildReport report = judge_child_end(
        ChildEnd{wait_status, std::move(child.record), Clock::now() - child.started});
    TestResult result;
    result.test = child.test;
    result.outcome = report.outcome;
    if (report.outcome == TestOutcome::failed) {
        result.stop_message = report.message;
    } else {
        result.message = report.message;
    }
    result.captured_output = std::move(child.captured);
    result.exec_time = report.exec_time;
    return Finished{child.index, std::move(result)};
}

}  // namespace vctest
