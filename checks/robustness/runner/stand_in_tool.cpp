// Stands in for vesk where the suite must meet a slow tool: with
// VC_STAND_IN_MILLISECONDS it sleeps that long and exits 0 without a word;
// without it, it sleeps until it is killed, whatever it is asked.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

int main() {
    if (const char* milliseconds = std::getenv("VC_STAND_IN_MILLISECONDS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(milliseconds)));
        return 0;
    }
    for (;;) {
        ::pause();
    }
}
