// A child for the vc_process tests; each mode reports one thing about how it
// was started.
//   fds           prints its open descriptors, in order
//   streams       exits with a bit for each open standard stream (1 in, 2 out, 4 err)
//   signals       prints its SigBlk and SigIgn lines of /proc/self/status
//   cwd           prints its working directory
//   argv0         prints its argv[0]
//   write FD TEXT writes TEXT to descriptor FD
//   sleep MS      sleeps
//   allocate MIB  touches that much memory
//   grandchild    starts "sleep 30000" of itself, prints its pid, then sleeps as long
//   orphan        starts "sleep 30000" of itself, prints its pid, then exits at once:
//                 the grandchild keeps the standard streams open
//   detached      as orphan, the grandchild in a session of its own
//   daemon        as detached, the grandchild's standard streams on /dev/null
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace {

int print_descriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return 101;
    }
    std::string numbers;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || std::stoi(std::string(name)) == ::dirfd(listing)) {
            continue;
        }
        numbers += numbers.empty() ? "" : " ";
        numbers += name;
    }
    ::closedir(listing);
    std::cout << numbers;
    return 0;
}

int open_streams() {
    int bits = 0;
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) {
            bits |= 1 << fd;
        }
    }
    return bits;
}

void print_signal_lines() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:")) {
            std::cout << line << '\n';
        }
    }
}

void sleep_for(long milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

enum class Grandchild { stays, orphan, detached, daemon };

int start_grandchild(char* self, Grandchild kind) {
    std::string mode = "sleep";
    std::string milliseconds = "30000";
    std::vector<char*> argv{self, mode.data(), milliseconds.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_init(&actions);
    if (kind == Grandchild::detached || kind == Grandchild::daemon) {
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    if (kind == Grandchild::daemon) {
        for (int fd = 0; fd < 3; ++fd) {
            ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        }
    }
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, self, &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return 101;
    }
    std::cout << pid << std::endl;
    if (kind == Grandchild::stays) {
        sleep_for(30000);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return 100;
    }
    const std::string_view mode = argv[1];
    if (mode == "fds") {
        return print_descriptors();
    }
    if (mode == "streams") {
        return open_streams();
    }
    if (mode == "signals") {
        print_signal_lines();
    } else if (mode == "cwd") {
        std::cout << std::filesystem::current_path().string();
    } else if (mode == "argv0") {
        std::cout << argv[0];
    } else if (mode == "write" && argc == 4) {
        const std::string_view text = argv[3];
        if (::write(std::stoi(argv[2]), text.data(), text.size()) !=
            static_cast<ssize_t>(text.size())) {
            return 101;
        }
    } else if (mode == "sleep" && argc == 3) {
        sleep_for(std::stol(argv[2]));
    } else if (mode == "allocate" && argc == 3) {
        const std::vector<char> memory(std::stoul(argv[2]) << 20, 1);
        return memory.back() == 1 ? 0 : 102;
    } else if (mode == "grandchild") {
        return start_grandchild(argv[0], Grandchild::stays);
    } else if (mode == "orphan") {
        return start_grandchild(argv[0], Grandchild::orphan);
    } else if (mode == "detached") {
        return start_grandchild(argv[0], Grandchild::detached);
    } else if (mode == "daemon") {
        return start_grandchild(argv[0], Grandchild::daemon);
    } else {
        return 100;
    }
    return 0;
}
