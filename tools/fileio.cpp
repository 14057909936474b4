#include <fstream>
#include <random>
#include <system_error>

#include "fileio.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

std::string describe(const std::string& what, const fs::path& path)
{
    return what + ": " + path.string();
}

bool isregular(const fs::path& path, std::string& error)
{
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    if (!fs::exists(status)) {
        error = describe("no such file", path);
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = describe("not a regular file", path);
        return false;
    }
    return true;
}

// A name beside the target that no one else uses; random so two runs in
// the same folder do not collide.
fs::path tempbeside(const fs::path& path)
{
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        std::string suffix = ".tmp";
        std::uint64_t value = generator();
        for (int index = 0; index < 8; ++index, value >>= 4)
            suffix += digits[value & 15];
        fs::path candidate = path;
        candidate += suffix;
        std::error_code code;
        if (!fs::exists(fs::symlink_status(candidate, code)))
            return candidate;
    }
}

}  // namespace

bool filesize(const fs::path& path, std::uint64_t& size, std::string& error)
{
    if (!isregular(path, error))
        return false;
    std::error_code code;
    size = fs::file_size(path, code);
    if (code) {
        error = describe("cannot read", path);
        return false;
    }
    return true;
}

bool readfile(const fs::path& path, bytes& data, std::string& error)
{
    if (!isregular(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = describe("cannot open", path);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0) {
        error = describe("cannot read", path);
        return false;
    }
    data.resize(static_cast<std::size_t>(length));
    if (length > 0)
        in.read(reinterpret_cast<char*>(data.data()), length);
    // A file that grew meanwhile still reads as a consistent prefix; one
    // that shrank is an error rather than a zero-filled tail.
    if (!in || in.gcount() != length) {
        error = describe("cannot read", path);
        data.clear();
        return false;
    }
    return true;
}

bool replacefile(const fs::path& path, const bytes& data, std::string& error)
{
    fs::path temp = tempbeside(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = describe("cannot create", temp);
            return false;
        }
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            error = describe("cannot write", temp);
            return false;
        }
    }
    std::error_code code;
    fs::file_status old = fs::status(path, code);
    if (fs::exists(old))
        fs::permissions(temp, old.permissions(), code);
    if (!renameover(temp, path)) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = describe("cannot replace", path);
        return false;
    }
    return true;
}

}  // namespace tools
