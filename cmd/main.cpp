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

namespace {

int usage(std::FILE* out, int status)
{
    std::fputs("usage: vornakit-cmd FILE.bat [ARGUMENTS...]\n"
               "       vornakit-cmd /c LINE\n"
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

// errorlevel is an int; an exit status is a byte. cmd's 9009 for a command
// not found is a POSIX shell's 127; anything else out of range is 255.
int exitstatus(int errorlevel)
{
    if (errorlevel == 9009)
        return 127;
    return errorlevel >= 0 && errorlevel <= 255 ? errorlevel : 255;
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
    int status;
    if (first == "/c" || first == "/C") {
        if (argc < 3)
            return usage(stderr, 2);
        // Several words are one line again; a word with a blank was quoted.
        std::string line = argc == 3 ? argv[2] : "";
        for (int i = 2; argc > 3 && i < argc; ++i) {
            std::string word = argv[i];
            line += (i > 2 ? " " : "") + (word.find(' ') != std::string::npos ? "\"" + word + "\"" : word);
        }
        status = posix::runbatchline(line);
    } else {
        status = posix::runbatchfile(first, std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fflush(stdout);
    return exitstatus(status);
}
