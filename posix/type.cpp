// type, for batch files: a file's bytes as they are.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "builtins.h"
#include "pathwords.h"
#include "paths.h"
#include "wildcard.h"

namespace posix {

namespace {

// Copies one file's bytes to out, or reads and drops them when out is null, and is true only when
// the copy reached end of file. A directory or named pipe is refused with errno set to EISDIR,
// which type reports as "Access is denied."; any other failure keeps open's or read's errno and is
// reported as a file not found.
bool typeone(const std::string& path, std::FILE* out)
{
    // Non-blocking, so a named pipe is not waited on; only plain files and devices.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        close(fd);
        errno = EISDIR;
        return false;
    }
    // Reads block again before copying; otherwise a device with no bytes ready would fail with
    // EAGAIN and end the loop as an error.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[65536];
    ssize_t got;
    // Stops at 0 (true) or at any failure but EINTR (false); an interrupted read is tried again.
    while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0 && out)
            std::fwrite(buffer, 1, static_cast<std::size_t>(got), out);
    close(fd);
    return got == 0;
}

}  // namespace

int type(const std::vector<std::string>& args, streams io)
{
    std::vector<std::pair<std::string, std::string>> files;  // as named, mapped
    int status = 0;
    for (const std::string& word : args) {
        std::string name = unquotedpath(word), path, error;
        if (name.empty())
            continue;
        if (!mappath(name, path, error)) {
            if (io.err)
                std::fprintf(io.err, "%s: %s\n", error.c_str(), name.c_str());
            status = 1;
            continue;
        }
        // A wildcard adds each matching file, shown by its last component; no match sets status 1,
        // and the remaining words are still resolved.
        if (tools::ispattern(path)) {
            std::vector<std::string> matches = tools::expandpattern(path, tools::entries::files);
            for (const std::string& match : matches)
                files.emplace_back(std::string(tools::lastcomponent(match)), match);
            if (matches.empty()) {
                if (io.err)
                    std::fprintf(io.err, "The system cannot find the file specified.\n");
                status = 1;
            }
            continue;
        }
        files.emplace_back(name, tools::existingspelling(path));
    }
    // No word and no error, as with no arguments or only empty ones, is a syntax error; if every
    // word failed, their own messages stand alone.
    if (files.empty() && status == 0) {
        if (io.err)
            std::fputs("The syntax of the command is incorrect.\n", io.err);
        return 1;
    }
    // With two or more files, each gets a heading on the error stream (a newline, its name, three
    // newlines), so out carries only the files' bytes.
    bool named = files.size() > 1;
    for (const auto& [shown, path] : files) {
        if (named && io.err) {
            std::fprintf(io.err, "\n%s\n\n\n", shown.c_str());
            std::fflush(io.err);
        }
        if (!typeone(path, io.out)) {
            if (io.err)
                std::fputs(errno == EISDIR ? "Access is denied.\n" : "The system cannot find the file specified.\n",
                           io.err);
            status = 1;
        }
        if (io.out)
            std::fflush(io.out);
    }
    return status;
}

}  // namespace posix
