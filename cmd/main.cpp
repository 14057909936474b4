// vornakit-cmd FILE.bat [ARGS] | vornakit-cmd /c LINE: runs a batch file of
// the DevKit Advance years, or one line of one, as cmd.exe would, through
// our interpreter, with drive C as the programs have it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch.h"
#include "status.h"

namespace {

int usage(std::FILE* out, int status)
{
    std::fputs("usage: vornakit-cmd FILE.bat [ARGUMENTS...]\n"
               "       vornakit-cmd [/q] [/s] [/v:on] /c LINE\n"
               "Runs a batch file (or one line) as cmd.exe would: see vornakit-cmd(1).\n",
               out);
    return status;
}

// A closed fd 0-2 would be taken by the first file opened, and a tool's
// messages would land in it.
void openclosedstandardfds()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
}

}  // namespace

int main(int argc, char** argv)
{
    openclosedstandardfds();
    if (argc < 2)
        return usage(stderr, 2);
    std::string first = argv[1];
    if (first == "-h" || first == "--help" || first == "/?")
        return usage(stdout, 0);
    std::vector<std::string> words(argv + 1, argv + argc);
    std::size_t used = 0;
    posix::cmdoptions options = posix::readcmdoptions(words, used);
    int status;
    if (options.line) {
        if (!options.glued.empty())
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(used), options.glued);
        if (used >= words.size())
            return usage(stderr, 2);
        // Several words are one line again; a word with a blank was quoted.
        std::string line = used + 1 == words.size() ? words[used] : "";
        for (std::size_t i = used; used + 1 < words.size() && i < words.size(); ++i) {
            const std::string& word = words[i];
            line += (i > used ? " " : "") + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
        }
        status = posix::runbatchline(line, options);
    } else if (used > 0 && used >= words.size()) {
        // cmd /q alone would be an interactive prompt.
        return usage(stderr, 2);
    } else {
        status = posix::runbatchfile(words[used], std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(used) + 1, words.end()));
    }
    std::fflush(stdout);
    return posix::exitstatusof(status);
}
