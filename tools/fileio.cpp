#include <algorithm>
#include <cstring>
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

// Big enough that writes and reads are few, small enough to stay in cache.
constexpr std::size_t buffersize = 256 * 1024;

// Reads the file at `path` into buffer[fill..], calling `flush` whenever
// the buffer is full, and checks that it held exactly `size` bytes. Reads
// on to the end (at most one byte past `size`), so a file that grew is
// caught as well as one that shrank.
template <typename Flush>
bool streamfile(const fs::path& path, std::uint64_t size, bytes& buffer, std::size_t& fill,
                Flush flush, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = describe("cannot open", path);
        return false;
    }
    std::uint64_t left = size;
    for (;;) {
        if (fill == buffer.size() && !flush())
            return false;
        std::size_t room = buffer.size() - fill;
        in.read(reinterpret_cast<char*>(buffer.data() + fill), static_cast<std::streamsize>(room));
        std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got > left)
            break;
        fill += got;
        left -= got;
        if (got < room) {
            if (!in.bad() && left == 0)
                return true;
            break;
        }
    }
    error = describe("cannot read", path);
    return false;
}

}  // namespace

bool filesize(const fileinfo& info, std::uint64_t& size, std::string& error)
{
    if (!fs::exists(info.status)) {
        error = describe("no such file", info.path);
        return false;
    }
    if (!fs::is_regular_file(info.status)) {
        error = describe("not a regular file", info.path);
        return false;
    }
    if (!info.sized) {
        error = describe("cannot read", info.path);
        return false;
    }
    size = info.size;
    return true;
}

bool filesize(const fs::path& path, std::uint64_t& size, std::string& error)
{
    return filesize(lookat(path), size, error);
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

bool checkfile(const fs::path& path, std::uint64_t size, std::string& error)
{
    bytes buffer(64 * 1024);
    std::size_t fill = 0;
    return streamfile(path, size, buffer, fill, [&] { fill = 0; return true; }, error);
}

replacement::replacement(fs::path target) : target(std::move(target)) {}

replacement::~replacement()
{
    if (created && !committed) {
        out.close();
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
}

bool replacement::fail(const std::string& what, const fs::path& which, std::string& error)
{
    broken = true;
    error = describe(what, which);
    return false;
}

bool replacement::create(std::string& error)
{
    temp = tempbeside(target);
    out.open(temp, std::ios::binary | std::ios::trunc);
    if (!out)
        return fail("cannot create", temp, error);
    created = true;
    buffer.resize(buffersize);
    return true;
}

bool replacement::flush(std::string& error)
{
    if (fill > 0)
        out.write(reinterpret_cast<const char*>(buffer.data()),
                  static_cast<std::streamsize>(fill));
    fill = 0;
    if (!out)
        return fail("cannot write", temp, error);
    return true;
}

bool replacement::write(const unsigned char* data, std::size_t size, std::string& error)
{
    // Big pieces go straight out rather than through the buffer.
    if (size >= buffer.size()) {
        if (!flush(error))
            return false;
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return flush(error);
    }
    while (size > 0) {
        if (fill == buffer.size() && !flush(error))
            return false;
        std::size_t piece = std::min(size, buffer.size() - fill);
        std::memcpy(buffer.data() + fill, data, piece);
        fill += piece;
        data += piece;
        size -= piece;
    }
    return true;
}

bool replacement::zeros(std::size_t count, std::string& error)
{
    while (count > 0) {
        if (fill == buffer.size() && !flush(error))
            return false;
        std::size_t piece = std::min(count, buffer.size() - fill);
        std::memset(buffer.data() + fill, 0, piece);
        fill += piece;
        count -= piece;
    }
    return true;
}

bool replacement::append(const fs::path& path, std::uint64_t size, std::string& error)
{
    return streamfile(path, size, buffer, fill, [&] { return flush(error); }, error);
}

bool replacement::commit(std::string& error)
{
    if (!flush(error))
        return false;
    out.close();
    if (!out)
        return fail("cannot write", temp, error);
    std::error_code code;
    fs::file_status old = fs::status(target, code);
    if (fs::exists(old))
        fs::permissions(temp, old.permissions(), code);
    if (!renameover(temp, target))
        return fail("cannot replace", target, error);
    committed = true;
    return true;
}

bool replacefile(const fs::path& path, const bytes& data, std::string& error)
{
    replacement file(path);
    return file.create(error) && file.write(data.data(), data.size(), error) &&
           file.commit(error);
}

}  // namespace tools
