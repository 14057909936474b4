/*
 * Implements the portable half of the file helpers: whole-file reads, size checks, in-place
 * appends on an open file, and building a replacement file beside a target. Each failure becomes a
 * "what name: why" message through because and describe, which read errno, so the methods clear
 * errno before the system call whose reason they want reported. openfile keeps a descriptor and
 * the length it knows; appendthenwrite grows that length and cuts the file back to it when a write
 * fails. A replacement needs create(), then any mix of write, zeros and append, then commit();
 * until a commit succeeds, its destructor removes the temporary.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

#include "fileio.h"

namespace fs = std::filesystem;

namespace tools {

namespace {

// "what name: why", as the tools say it.
std::string because(const std::string& what, const std::string& name, const char* why)
{
    return what + " " + name + ": " + why;
}

std::string because(const std::string& what, const fs::path& path, const char* why)
{
    return because(what, path.string(), why);
}

// The same with the system's reason for the failure just seen (errno), or
// `otherwise` when the system gave none.
std::string describe(const std::string& what, const std::string& name,
                     const char* otherwise = "it ended before its end")
{
    // errno is read before anything else can change it. Zero means the failing call set no reason,
    // as with a short read at the end of a file, so `otherwise` is used instead.
    int error = errno;
    return because(what, name, error ? std::strerror(error) : otherwise);
}

std::string describe(const std::string& what, const fs::path& path,
                     const char* otherwise = "it ended before its end")
{
    return describe(what, path.string(), otherwise);
}

const char* const notregular = "not a regular file";
const char* const changedsize = "its size changed while it was read";

bool isregular(const fs::path& path, std::string& error)
{
    std::error_code code;
    fs::file_status status = fs::status(path, code);
    // The error code is ignored on purpose: a failed look leaves a not_found or none status, and
    // exists() is false for both, so either case reports the text of ENOENT.
    if (!fs::exists(status)) {
        error = because("cannot open", path, std::strerror(ENOENT));
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = because("cannot open", path, notregular);
        return false;
    }
    return true;
}

// Big enough that reads and writes are few, small enough to stay in cache.
constexpr std::size_t buffersize = 256 * 1024;

}  // namespace

namespace sys {

fs::path tempname(const fs::path& target)
{
    // The generator is seeded once per process and shared by every call; each call takes 64 fresh
    // bits.
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string suffix = ".tmp";
    std::uint64_t value = generator();
    // Builds eight hex digits from the low 32 bits, lowest nibble first. For example, bits ending
    // in 0x3f make "rom.gba" into "rom.gba.tmpf3" followed by six more digits.
    for (int index = 0; index < 8; ++index, value >>= 4)
        suffix += digits[value & 15];
    fs::path name = target;
    name += suffix;
    return name;
}

}  // namespace sys

bool filesize(const fileinfo& info, std::uint64_t& size, std::string& error)
{
    if (!fs::exists(info.status)) {
        error = because("cannot open", info.path, std::strerror(ENOENT));
        return false;
    }
    if (!fs::is_regular_file(info.status)) {
        error = because("cannot open", info.path, notregular);
        return false;
    }
    // A regular status that carries no size still counts as unreadable, reported as not a regular
    // file.
    if (!info.sized) {
        error = because("cannot read", info.path, notregular);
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
    // The length comes from seeking to the end. tellg gives -1 when the stream cannot seek, and
    // the check below catches that.
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0) {
        error = describe("cannot read", path);
        return false;
    }
    data.resize(static_cast<std::size_t>(length));
    // errno is cleared so that a read which only came up short reports changedsize rather than a
    // stale reason.
    errno = 0;
    if (length > 0)
        in.read(reinterpret_cast<char*>(data.data()), length);
    // A file that grew meanwhile still reads as a consistent prefix; one
    // that shrank is an error rather than a zero-filled tail.
    if (!in || in.gcount() != length) {
        error = describe("cannot read", path, changedsize);
        data.clear();
        return false;
    }
    return true;
}

bool checkfile(const fs::path& path, std::uint64_t size, std::string& error)
{
    int in = sys::openread(path);
    if (in < 0) {
        error = describe("cannot open", path);
        return false;
    }
    bool whole = checkfile(in, path.string(), size, error);
    sys::closefile(in);
    return whole;
}

bool checkfile(int in, const std::string& name, std::uint64_t size, std::string& error)
{
    std::vector<unsigned char> buffer(64 * 1024);
    std::uint64_t total = 0;
    long long got = 0;
    errno = 0;
    // One byte past `size` is enough to tell a file that grew.
    while (total <= size && (got = sys::readsome(in, buffer.data(), buffer.size())) > 0)
        total += static_cast<std::uint64_t>(got);
    if (got < 0 || total != size) {
        error = describe("cannot read", name, changedsize);
        return false;
    }
    return true;
}

openfile::~openfile()
{
    if (fd >= 0)
        sys::closefile(fd);
}

bool openfile::open(const fs::path& where, std::string& error)
{
    path = where;
    // openexisting sets length to the size at open. Appends add to it, and a failed append cuts
    // the file back to it.
    fd = sys::openexisting(path, length, error);
    return fd >= 0;
}

bool openfile::readat(std::uint64_t offset, unsigned char* data, std::size_t count,
                      std::string& error)
{
    errno = 0;
    if (sys::readat(fd, offset, data, count))
        return true;
    error = describe("cannot read", path);
    return false;
}

bool openfile::writeat(std::uint64_t offset, const unsigned char* data, std::size_t count,
                       std::string& error)
{
    errno = 0;
    if (sys::writeat(fd, offset, data, count))
        return true;
    error = describe("cannot write", path);
    return false;
}

bool openfile::append(unsigned char byte, std::uint64_t count, std::string& error)
{
    return appendthenwrite(byte, count, 0, nullptr, 0, error);
}

bool openfile::appendthenwrite(unsigned char byte, std::uint64_t count, std::uint64_t offset,
                               const unsigned char* data, std::size_t size, std::string& error)
{
    // One block of at most buffersize bytes, filled with `byte`, is reused for every piece. When
    // count is 0 the block is empty and nothing is written.
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, buffersize)),
                                     byte);
    // A failed write cuts the file back to what it was, then says why.
    auto undo = [&] {
        int why = errno;
        // setlength and forgetlength may change errno, so the write's own errno is saved and
        // restored before describe names it.
        sys::setlength(fd, length);
        sys::forgetlength();
        errno = why;
        error = describe("cannot write", path);
        return false;
    };
    // The cut-back is registered before the first write, so a signal arriving mid-append truncates
    // the file to its old length.
    sys::cutbackonsignal(fd, length);
    for (std::uint64_t done = 0; done < count;) {
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, block.size()));
        if (!sys::writeat(fd, length + done, block.data(), piece))
            return undo();
        done += piece;
    }
    // The header goes in after the fill, so `offset` may point into bytes appended just above.
    if (size > 0 && !sys::writeat(fd, offset, data, size))
        return undo();
    sys::forgetlength();
    // length moves only after every write succeeded, so until then it stays the point that undo
    // cuts back to.
    length += count;
    return true;
}

replacement::replacement(fs::path target) : target(std::move(target)) {}

replacement::~replacement()
{
    if (!temp.empty() && !committed)
        sys::removetemp(fd, temp);
}

bool replacement::fail(const std::string& what, const fs::path& which, std::string& error)
{
    // broken marks output-side failures for outputfailed(). Read failures in append return false
    // without setting it.
    broken = true;
    error = describe(what, which);
    return false;
}

bool replacement::create(std::string& error)
{
    fs::path tried;
    fd = sys::createbeside(target, tried);
    if (fd < 0)
        return fail("cannot create", target, error);
    temp = tried;
    return true;
}

bool replacement::write(const unsigned char* data, std::size_t size, std::string& error)
{
    if (size > 0 && !sys::writeat(fd, end, data, size))
        return fail("cannot write", target, error);
    end += size;
    return true;
}

bool replacement::zeros(std::size_t count, std::string& error)
{
    // Left as a gap, which reads as zeros; commit() sets the length, so
    // zeros at the very end are there too.
    (void)error;
    // end moves on without writing anything, so the next write lands past a hole.
    end += count;
    return true;
}

bool replacement::append(const fs::path& path, std::uint64_t size, std::string& error)
{
    int in = sys::openread(path);
    if (in < 0) {
        error = describe("cannot open", path);
        return false;
    }
    bool appended = append(in, path.string(), size, error);
    sys::closefile(in);
    return appended;
}

bool replacement::append(int in, const std::string& name, std::uint64_t size, std::string& error)
{
    std::uint64_t done = 0;
    bool kernel = true, inputfault = false, outputfault = false;
    errno = 0;
    while (done < size && !inputfault && !outputfault) {
        std::uint64_t want = size - done;
        long long got;
        if (kernel) {
            got = sys::kernelcopy(in, fd, end + done, want);
            // An early end seen by the kernel is checked by a plain read:
            // some pseudo-files look empty to it.
            if (got == -1 || got == 0) {
                kernel = false;
                errno = 0;
                continue;
            }
            inputfault = got == -2;
            outputfault = got == -3;
        } else {
            if (!buffer)
                buffer.reset(new unsigned char[buffersize]);
            got = sys::readsome(in, buffer.get(),
                                static_cast<std::size_t>(std::min<std::uint64_t>(want, buffersize)));
            // Reading 0 before `size` bytes means the file shrank. errno stays 0 in that case, so
            // the message says its size changed.
            inputfault = got <= 0;
            outputfault = got > 0 && !sys::writeat(fd, end + done, buffer.get(),
                                                   static_cast<std::size_t>(got));
        }
        if (got > 0)
            done += static_cast<std::uint64_t>(got);
    }
    // One byte more would mean the file grew since it was measured.
    unsigned char extra;
    // A nonzero result here, either one more byte or an error, means the input no longer matches
    // `size`.
    if (!inputfault && !outputfault && sys::readsome(in, &extra, 1) != 0)
        inputfault = true;
    if (outputfault)
        return fail("cannot write", target, error);
    if (inputfault) {
        error = describe("cannot read", name, changedsize);
        return false;
    }
    // Every piece was written at end + done, so end advances by the whole size only once all of it
    // is in place.
    end += size;
    return true;
}

bool replacement::commit(std::string& error)
{
    // Setting the length to end turns trailing zeros() gaps into real bytes.
    if (!sys::setlength(fd, end))
        return fail("cannot write", target, error);
    // fd is cleared before putinplace takes the handle. If putinplace fails, committed stays false
    // and the destructor calls removetemp with fd -1.
    int handle = fd;
    fd = -1;
    if (!sys::putinplace(handle, temp, target))
        return fail("cannot replace", target, error);
    committed = true;
    return true;
}

bool replacefile(const fs::path& path, const bytes& data, std::string& error)
{
    replacement file(path);
    // Each step runs only if the one before succeeded. On any false, the destructor removes the
    // temporary and the target stays as it was.
    return file.create(error) && file.write(data.data(), data.size(), error) &&
           file.commit(error);
}

}  // namespace tools
