// copy as a batch file runs it: cmd's text (/a) and binary (/b) modes, and a
// folder (or nothing) as the target. The programs' own lines keep copy().
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

constexpr char endoffile = 0x1A;

struct operand {
    std::string name;   // as the user wrote it
    char mode = '\0';   // 'a', 'b', or none given
};

struct source {
    std::string name;   // as shown in messages
    std::string path;   // mapped
    char mode;
};

bool readwhole(const std::string& path, std::string& data)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
        int why = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = why;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int why = errno;
            close(fd);
            errno = why;
            return false;
        }
        if (got == 0)
            break;
        data.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return true;
}

bool writewhole(int fd, const std::string& data)
{
    const char* at = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t written = write(fd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool samefile(const std::string& a, const std::string& b)
{
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string basename(const std::string& path)
{
    std::string folder, name;
    splitpath(path, folder, name);
    return name;
}

// The sources joined as cmd joins them: a text source ends at its first
// end-of-file byte, a text target gets one at its end when joining (or when
// read as text). A source that is the target itself, but for the first, is
// passed over, as cmd does.
bool joined(const std::vector<source>& sources, bool concatenating, char targetmode, const std::string& target,
            std::string& data, std::string& error)
{
    bool anytext = false;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const source& s = sources[k];
        if (k > 0 && samefile(s.path, target))
            continue;
        std::string bytes;
        if (!readwhole(s.path, bytes)) {
            error = "copy: cannot read source: " + s.name + ": " + std::strerror(errno);
            return false;
        }
        if (s.mode == 'a') {
            anytext = true;
            std::size_t end = bytes.find(endoffile);
            if (end != std::string::npos)
                bytes.erase(end);
        }
        data += bytes;
    }
    if (targetmode == 'a' && (concatenating || anytext))
        data += endoffile;
    return true;
}

// Written beside the target and renamed over it only when complete.
bool writetarget(const std::string& target, const std::string& shown, const std::string& data, std::string& error)
{
    if (device which = devicename(shown); which != device::none) {
        int out = open(devicepath(which).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
        bool ok = out >= 0 && writewhole(out, data);
        int why = errno;
        if (out >= 0)
            close(out);
        if (!ok)
            error = "copy: cannot write to " + shown + ": " + std::strerror(why);
        return ok;
    }
    std::string folder, base;
    splitpath(target, folder, base);
    std::string temporary;
    int out = replace::create(target, temporary, [&](const std::string&) {
        return tools::sys::tempname(folder + "." + base).string();
    });
    if (out < 0) {
        error = "copy: cannot create target: " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (!writewhole(out, data)) {
        int why = errno;
        replace::discard(out, temporary);
        error = "copy: cannot write target: " + shown + ": " + std::strerror(why);
        return false;
    }
    if (!replace::commit(out, temporary, target, false)) {
        int why = errno;
        replace::discard(-1, temporary);
        error = "copy: cannot write target: " + shown + ": " + std::strerror(why);
        return false;
    }
    return true;
}

}  // namespace

int batchcopy(const std::vector<std::string>& args, streams io)
{
    auto fail = [&](const std::string& message) {
        if (io.err)
            std::fprintf(io.err, "%s\n", message.c_str());
        return 1;
    };

    // Groups of names joined by '+'; a /a or /b counts for the name before
    // it and every one after, until the next.
    std::vector<std::vector<operand>> items;
    char current = '\0';
    bool joinnext = false;
    for (const std::string& arg : args) {
        if (arg.size() == 2 && arg[0] == '/' && (arg[1] == 'a' || arg[1] == 'A' || arg[1] == 'b' || arg[1] == 'B')) {
            current = static_cast<char>(arg[1] | 0x20);
            if (!items.empty())
                items.back().back().mode = current;
            continue;
        }
        if (arg.size() == 2 && arg[0] == '/' && std::strchr("yYvV", arg[1]))
            continue;  // we never ask before overwriting; /v is accepted, as cmd accepts it
        if (arg.size() == 3 && arg[0] == '/' && arg[1] == '-' && (arg[2] == 'y' || arg[2] == 'Y'))
            continue;
        if (isswitch(arg))
            return fail("copy: unsupported switch: " + arg);
        std::size_t start = 0;
        for (std::size_t index = 0;; ++index) {
            std::size_t plus = arg.find('+', start);
            std::string part = arg.substr(start, plus == std::string::npos ? plus : plus - start);
            if (index > 0)
                joinnext = true;
            if (!part.empty()) {
                if (joinnext && !items.empty())
                    items.back().push_back({part, current});
                else
                    items.push_back({{part, current}});
                joinnext = false;
            }
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
    }
    if (items.empty())
        return fail("copy: give the sources and a target");
    if (items.size() > 2 || (items.size() == 2 && items[1].size() != 1))
        return fail("copy: too many parameters");

    // The sources, each pattern as the files it names.
    std::vector<source> sources;
    bool patterns = false;
    std::string error;
    for (const operand& o : items[0]) {
        std::string path;
        if (!mappath(o.name, path, error))
            return fail("copy: " + error + ": " + o.name);
        // "file\" names a folder, which a file is not.
        if (o.name.back() == '\\' || o.name.back() == '/')
            return fail("copy: cannot read source: " + o.name + ": " + std::strerror(ENOTDIR));
        if (devicename(o.name) == device::none && tools::ispattern(o.name)) {
            patterns = true;
            std::vector<std::string> found = tools::expandpattern(path);
            if (found.empty())
                return fail("copy: no file matches: " + o.name);
            for (const std::string& match : found)
                sources.push_back({match, match, o.mode});
            continue;
        }
        sources.push_back({o.name, tools::existingspelling(path), o.mode});
    }

    // No target, a folder, or a name ending in a separator: into that folder.
    std::string targetname = items.size() == 2 ? items[1][0].name : ".";
    char targetmode = items.size() == 2 ? items[1][0].mode : current;
    std::string target;
    if (!mappath(targetname, target, error))
        return fail("copy: " + error + ": " + targetname);
    bool separator = !targetname.empty() && (targetname.back() == '\\' || targetname.back() == '/');
    struct stat info;
    bool folder = devicename(targetname) == device::none &&
                  ((stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) || separator);
    if (folder && (stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return fail("copy: no such folder: " + targetname);

    bool concatenating = items[0].size() > 1 || (patterns && !folder);
    // Without /a or /b, joining is text and a plain copy binary.
    auto mode = [concatenating](char given) { return given ? given : concatenating ? 'a' : 'b'; };
    for (source& s : sources)
        s.mode = mode(s.mode);
    targetmode = mode(targetmode);

    // Into a folder without joining, each source goes under its own name.
    std::vector<std::vector<source>> groups;
    if (concatenating)
        groups.push_back(sources);
    else
        for (const source& s : sources)
            groups.push_back({s});
    int copied = 0;
    for (const std::vector<source>& group : groups) {
        std::string into = target, shown = targetname;
        if (folder) {
            std::string name = basename(group.front().path);
            into = target + (target.back() == '/' ? "" : "/") + name;
            shown = targetname + (separator ? "" : "\\") + name;
        }
        if (!concatenating && samefile(group.front().path, into))
            return fail("copy: the file cannot be copied onto itself: " + group.front().name);
        std::string data;
        if (!joined(group, concatenating, targetmode, into, data, error) || !writetarget(into, shown, data, error)) {
            fail(error);
            return 1;
        }
        ++copied;
    }
    if (io.out)
        std::fprintf(io.out, "        %d file(s) copied.\n", copied);
    return 0;
}

}  // namespace posix
