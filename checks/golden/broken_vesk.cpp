// A deliberately broken stand-in for vesk, for golden tests of failing runs.
// BROKEN_VESK_MODE picks the fault:
//   stdout-noise (default) — prints a line on standard output and exits 0,
//                            whatever it was asked;
//   wrong-exit-code        — runs the real vesk with the same arguments and
//                            standard streams, but exits 2 where it exited 1.

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

int run_real_vesk(char** argv) {
    std::vector<char*> arguments{const_cast<char*>(VC_VESK_PATH)};
    for (char** argument = argv + 1; *argument != nullptr; ++argument) {
        arguments.push_back(*argument);
    }
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, VC_VESK_PATH, nullptr, nullptr, arguments.data(), environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot start " VC_VESK_PATH);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "cannot wait for vesk");
        }
    }
    if (!WIFEXITED(status)) {
        return 3;
    }
    const int code = WEXITSTATUS(status);
    return code == 1 ? 2 : code;
}

}  // namespace

int main(int, char** argv) {
    const char* mode = std::getenv("BROKEN_VESK_MODE");
    if (mode != nullptr && std::string_view(mode) == "wrong-exit-code") {
        try {
            return run_real_vesk(argv);
        } catch (const std::exception& error) {
            std::cerr << "broken_vesk: " << error.what() << '\n';
            return 3;
        }
    }
    std::cout << "broken tool output\n";
    return 0;
}
