#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builtins.h"
#include "fileio.h"
#include "paths.h"
#include "replace.h"
#include "wildcard.h"

namespace posix {

namespace {

struct openfile {
    std::string name;
    int fd = -1;
};

void closeall(std::vector<openfile>& files)
{
    for (openfile& file : files)
        if (file.fd >= 0)
            close(file.fd);
}

// "a+b c", "a + b c" and "a+ b c" all mean: sources a and b, target c.
bool splitoperands(const std::vector<std::string>& words, std::vector<std::string>& sources,
                   std::string& target, std::string& error)
{
    std::vector<std::vector<std::string>> items;
    bool joinnext = false;
    for (const std::string& word : words) {
        std::size_t start = 0;
        for (std::size_t index = 0;; ++index) {
            std::size_t plus = word.find('+', start);
            std::string part = word.substr(start, plus == std::string::npos ? plus : plus - start);
            if (index > 0)
                joinnext = true;
            if (!part.empty()) {
                if (joinnext && !items.empty())
                    items.back().push_back(part);
                else
                    items.push_back({part});
                joinnext = false;
            }
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
    }
    if (items.size() != 2 || items[1].size() != 1) {
        error = items.size() < 2 ? "copy: give the sources and a target"
                                 : "copy: too many parameters";
        return false;
    }
    sources = items[0];
    target = items[1][0];
    return true;
}

bool writeall(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Lets the kernel move as much of the source as it had when opened, without
// passing it through us. Anything it cannot do (another file system, an old
// kernel, a file that grew, an error) the read and write loop picks up from
// the same offsets, and meets any real error again there.
void copyinkernel(int from, int to)
{
#if defined(__linux__)
    struct stat info;
    if (fstat(from, &info) != 0)
        return;
    for (off_t left = info.st_size; left > 0;) {
        ssize_t moved = copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(left), 0);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0)
            return;
        left -= moved;
    }
#else
    (void)from;
    (void)to;
#endif
}

// Only the fallback path needs a buffer, and it is large: made when first
// needed, and left unfilled.
struct buffer {
    std::unique_ptr<char[]> data;
    static constexpr std::size_t size = 1 << 20;
};

// Appends one whole source to the target; false with errno set on failure.
bool append(int from, int to, buffer& spare)
{
    copyinkernel(from, to);
    for (;;) {
        // What the kernel left, usually nothing: a small read tells.
        char small[256];
        char* data = spare.data ? spare.data.get() : small;
        std::size_t size = spare.data ? buffer::size : sizeof small;
        ssize_t got = read(from, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeall(to, data, static_cast<std::size_t>(got)))
            return false;
        if (!spare.data)
            spare.data.reset(new char[buffer::size]);
    }
}

// "copy x nul", "copy x con": the sources go to the device; no file is
// made, nothing is renamed over it.
int copytodevice(std::vector<openfile>& sources, const std::string& device, const std::string& shown, streams io)
{
    // Appended to: con without a terminal is our own output, a log perhaps.
    int out = open(device.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    int why = out < 0 ? errno : 0;
    buffer spare;
    for (const openfile& source : sources)
        if (why == 0 && !append(source.fd, out, spare))
            why = errno;
    closeall(sources);
    if (out >= 0)
        close(out);
    if (why != 0) {
        if (io.err)
            std::fprintf(io.err, "copy: cannot write to %s: %s\n", shown.c_str(), std::strerror(why));
        return 1;
    }
    if (io.out)
        std::fputs("        1 file(s) copied.\n", io.out);
    return 0;
}

}  // namespace

int copy(const std::vector<std::string>& args, streams io)
{
    auto fail = [&](const std::string& message) {
        if (io.err)
            std::fprintf(io.err, "%s\n", message.c_str());
        return 1;
    };

    std::vector<std::string> operands;
    for (const std::string& arg : args) {
        if (arg.size() == 2 && arg[0] == '/' && std::strchr("bByYvV", arg[1]))
            continue;  // binary is the only mode we have; we never ask
        if (arg.size() == 3 && arg[0] == '/' && arg[1] == '-' && (arg[2] == 'y' || arg[2] == 'Y'))
            continue;
        if (isswitch(arg))
            return fail("copy: unsupported switch: " + arg);
        operands.push_back(arg);
    }
    std::vector<std::string> names;
    std::string targetname, error;
    if (!splitoperands(operands, names, targetname, error))
        return fail(error);

    // Every source must open before the target is touched.
    std::vector<openfile> sources;
    for (const std::string& name : names) {
        openfile source{name};
        std::string path;
        if (!mappath(name, path, error)) {
            closeall(sources);
            return fail("copy: " + error + ": " + name);
        }
        path = tools::existingspelling(path);
        // Non-blocking, so a named pipe is refused instead of waiting for a writer.
        source.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info = {};
        bool isdevice = devicename(name) != device::none;
        if (source.fd < 0 || fstat(source.fd, &info) != 0 || (!S_ISREG(info.st_mode) && !isdevice)) {
            std::string why = source.fd < 0 || info.st_mode == 0 ? std::strerror(errno)
                              : S_ISDIR(info.st_mode)            ? std::strerror(EISDIR)
                                                                 : "not a plain file";
            if (source.fd >= 0)
                close(source.fd);
            closeall(sources);
            return fail("copy: cannot read source: " + name + ": " + why);
        }
        fcntl(source.fd, F_SETFL, fcntl(source.fd, F_GETFL) & ~O_NONBLOCK);
        sources.push_back(source);
    }

    std::string target;
    if (!mappath(targetname, target, error)) {
        closeall(sources);
        return fail("copy: " + error + ": " + targetname);
    }
    if (devicename(targetname) != device::none)
        return copytodevice(sources, target, targetname, io);
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        closeall(sources);
        return fail("copy: target is a folder: " + targetname);
    }

    // Written beside the target and renamed over it only when complete, so a
    // failure (a full disk, say) never leaves a partial target.
    std::string folder, base;
    splitpath(target, folder, base);
    std::string temporary;
    int out = replace::create(target, temporary, [&](const std::string&) {
        return tools::sys::tempname(folder + "." + base).string();
    });
    if (out < 0) {
        int why = errno;
        closeall(sources);
        return fail("copy: cannot create target: " + targetname + ": " + std::strerror(why));
    }
    buffer spare;
    int why = 0;
    for (const openfile& source : sources)
        if (!append(source.fd, out, spare)) {
            why = errno;
            break;
        }
    closeall(sources);
    if (why == 0 && !replace::commit(out, temporary, target, false)) {
        why = errno;
        out = -1;
    }
    if (why != 0) {
        replace::discard(out, temporary);
        return fail("copy: cannot write target: " + targetname + ": " + std::strerror(why));
    }
    if (io.out)
        std::fputs("        1 file(s) copied.\n", io.out);
    return 0;
}

}  // namespace posix
