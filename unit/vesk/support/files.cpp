/*
 * Reads and writes whole files as raw bytes for the tests, and lays out a perch directory through
 * the same writer, so that the directory need not exist beforehand.
 */
#include "support/files.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vesk::testing {

void write_file(const std::filesystem::path& path, std::string_view contents) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // A failed open or write leaves the stream in a failed state that shows here; the flush brings
    // out errors the destructor would swallow.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Keeps a file that cannot be opened apart from an empty one, which yields "".
    if (!in) {
        return std::nullopt;
    }
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return contents;
}

void write_perch(const std::filesystem::path& veskery, std::string_view id,
                 std::string_view session_id, std::string_view mode) {
    const auto dir = veskery / id;
    write_file(dir / "ready", "");
    // The arguments go into the JSON unescaped, so they must hold no quotes or backslashes.
    write_file(dir / "info.json",
               R"({"vesk_id":")" + std::string(id) +
                   R"(","started":"2026-05-17 00:00:00 PDT","pid":812,"parent_pid":812,"mode":")" +
                   std::string(mode) + R"(","session_id":")" + std::string(session_id) +
                   R"(","state":"listener","project_history":[]})");
}

}  // namespace vesk::testing
