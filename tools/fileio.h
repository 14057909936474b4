// Whole-file reads, one-stat looks at files and all-or-nothing replacement
// (whole or streamed piece by piece), shared by the tools.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tools {

using bytes = std::vector<unsigned char>;

// Reads a regular file whole. On failure returns false and sets `error`
// to "what went wrong: path".
bool readfile(const std::filesystem::path& path, bytes& data, std::string& error);

// What one look at a path tells (a single stat on POSIX): its status as
// std::filesystem::status gives it, its size when it is a regular file,
// and enough to tell whether two paths name one file.
struct fileinfo {
    std::filesystem::path path;
    std::filesystem::file_status status;
    std::uint64_t size = 0;
    bool sized = false;
    std::uint64_t device = 0, inode = 0;
};
fileinfo lookat(const std::filesystem::path& path);

// Whether two looked-at paths are one file, as std::filesystem::equivalent
// decides it.
bool samefile(const fileinfo& a, const fileinfo& b);

// Size of a regular file without reading it.
bool filesize(const std::filesystem::path& path, std::uint64_t& size, std::string& error);
bool filesize(const fileinfo& info, std::uint64_t& size, std::string& error);

// Reads the file at `path` to its end and checks that it holds exactly
// `size` bytes, keeping nothing: whether it can be read as it was sized.
bool checkfile(const std::filesystem::path& path, std::uint64_t size, std::string& error);

// A new file beside `target`, written piece by piece through one buffer and
// renamed over the target only by commit(). Until then, and on any failure,
// the target stays as it was; the temporary goes when this object does.
class replacement {
public:
    explicit replacement(std::filesystem::path target);
    ~replacement();
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;

    bool create(std::string& error);
    bool write(const unsigned char* data, std::size_t size, std::string& error);
    bool zeros(std::size_t count, std::string& error);
    // Appends the file at `path`, which must hold exactly `size` bytes: one
    // that changed size since it was measured is an error, not a shifted
    // archive. After a false, outputfailed() tells whose fault it was.
    bool append(const std::filesystem::path& path, std::uint64_t size, std::string& error);
    bool outputfailed() const { return broken; }
    // Writes what is left, keeps an existing target's permissions and
    // renames the temporary over the target.
    bool commit(std::string& error);

private:
    bool flush(std::string& error);
    bool fail(const std::string& what, const std::filesystem::path& which, std::string& error);

    std::filesystem::path target, temp;
    std::ofstream out;
    bytes buffer;
    std::size_t fill = 0;
    bool created = false, committed = false, broken = false;
};

// Writes `data` to a new file beside `path` and renames it over `path`, so
// a reader sees either the old file or the whole new one, never a part.
// An existing file keeps its permissions.
bool replacefile(const std::filesystem::path& path, const bytes& data, std::string& error);

// Renames `from` over `to`, replacing it: std::rename on POSIX,
// MoveFileExW on Windows, where a plain rename refuses an existing target.
bool renameover(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tools
