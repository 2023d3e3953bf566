#pragma once

#include <filesystem>

namespace vctest {

// A test's sandbox directory in the runner's registry of live sandboxes, for
// one scope: the sandbox joins as it is created and leaves as it is removed
// (or kept). When the run is interrupted, the runner removes every sandbox
// still in the registry before it ends, so a test cut short in its own body
// (a hang the runner has to leave behind) leaves no directory either.
class LiveSandbox {
  public:
    explicit LiveSandbox(std::filesystem::path root);
    LiveSandbox(const LiveSandbox&) = delete;
    LiveSandbox& operator=(const LiveSandbox&) = delete;
    ~LiveSandbox();

  private:
    std::filesystem::path root_;
};

}  // namespace vctest
