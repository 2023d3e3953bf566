// Stands in for vesk where the suite must meet a slow or a loud tool: with
// VC_STAND_IN_STDERR_BYTES it writes that many bytes to standard error and
// exits 1; with VC_STAND_IN_MILLISECONDS it sleeps that long and exits 0
// without a word; without either, it sleeps until it is killed, whatever it
// is asked.
// With VC_STAND_IN_CHILD it first starts a child that keeps its standard
// streams and sleeps until it is killed: `background` in the tool's group,
// `detached` in a session of its own. Once started, the child creates
// stand-in-child-<pid> in $TMPDIR.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

int flood_stderr(unsigned long long bytes) {
    const std::string block(1 << 16, 'e');
    while (bytes > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<unsigned long long>(bytes, block.size()));
        const ssize_t written = ::write(STDERR_FILENO, block.data(), chunk);
        if (written <= 0) {
            return 2;
        }
        bytes -= static_cast<unsigned long long>(written);
    }
    return 1;
}

void start_child(std::string_view kind) {
    if (::fork() != 0) {
        return;
    }
    if (kind == "detached") {
        ::setsid();
    }
    const char* directory = std::getenv("TMPDIR");
    const std::string marker = std::string(directory != nullptr ? directory : "/tmp") +
                               "/stand-in-child-" + std::to_string(::getpid());
    ::close(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) {
        ::pause();
    }
}

}  // namespace

int main() {
    if (const char* kind = std::getenv("VC_STAND_IN_CHILD")) {
        start_child(kind);
    }
    if (const char* bytes = std::getenv("VC_STAND_IN_STDERR_BYTES")) {
        return flood_stderr(std::stoull(bytes));
    }
    if (const char* milliseconds = std::getenv("VC_STAND_IN_MILLISECONDS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(milliseconds)));
        return 0;
    }
    for (;;) {
        ::pause();
    }
}
