// Whole-file reads and all-or-nothing replacement, shared by the tools.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

using bytes = std::vector<unsigned char>;

// Reads a regular file whole. On failure returns false and sets `error`
// to "what went wrong: path".
bool readfile(const std::filesystem::path& path, bytes& data, std::string& error);

// Size of a regular file without reading it.
bool filesize(const std::filesystem::path& path, std::uint64_t& size, std::string& error);

// Writes `data` to a new file beside `path` and renames it over `path`, so
// a reader sees either the old file or the whole new one, never a part.
// An existing file keeps its permissions.
bool replacefile(const std::filesystem::path& path, const bytes& data, std::string& error);

// Renames `from` over `to`, replacing it: std::rename on POSIX,
// MoveFileExW on Windows, where a plain rename refuses an existing target.
bool renameover(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tools
