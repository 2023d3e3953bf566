#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vc_mutation {

// The scratch copy of a source tree the mutants are built in: <root>/source (the copy,
// without .git and the top-level build* folders), <root>/build, and <root>/home and
// <root>/tmp for the children's HOME and TMPDIR. The tree copied from is only read.
class MutationWorkspace {
  public:
    // `root`: an absent or empty directory, else a new one under $TMPDIR. The root is
    // removed with all it holds when the workspace goes, unless `keep`. Throws
    // std::runtime_error naming the directory when it cannot be made or copied into.
    MutationWorkspace(const std::filesystem::path& source,
                      const std::optional<std::filesystem::path>& root, bool keep);
    MutationWorkspace(const MutationWorkspace&) = delete;
    MutationWorkspace& operator=(const MutationWorkspace&) = delete;
    ~MutationWorkspace();

    [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }
    [[nodiscard]] std::filesystem::path source() const { return root_ / "source"; }
    [[nodiscard]] std::filesystem::path build() const { return root_ / "build"; }
    [[nodiscard]] std::filesystem::path home() const { return root_ / "home"; }
    [[nodiscard]] std::filesystem::path temporary() const { return root_ / "tmp"; }
    [[nodiscard]] bool kept() const noexcept { return keep_; }

  private:
    std::filesystem::path root_;
    bool keep_;
};

// One source file with a mutant's bytes in it while the guard lives; the original bytes
// are written back when it goes, also when an exception leaves the scope.
class MutatedFile {
  public:
    // Throws std::system_error when the mutated bytes cannot be written.
    MutatedFile(std::filesystem::path file, std::string original, std::string_view mutated);
    MutatedFile(const MutatedFile&) = delete;
    MutatedFile& operator=(const MutatedFile&) = delete;
    // A failed restore is reported on stderr: the copy then holds the mutant.
    ~MutatedFile();

  private:
    std::filesystem::path file_;
    std::string original_;
};

}  // namespace vc_mutation
