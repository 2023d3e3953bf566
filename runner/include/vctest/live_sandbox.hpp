#pragma once

#include <filesystem>
#include <string>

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

// Names what a test keeps on disk on purpose (a sandbox a developer asked to
// keep) for the case that the run is interrupted: a test cut short shows no
// output, so after an interrupt the runner writes every such text on
// standard error once the report is out. Otherwise the texts are dropped
// (a failed test shows its own).
void name_if_interrupted(std::string text);

}  // namespace vctest
