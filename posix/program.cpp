#include "program.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace posix {

int runprogram(const std::string& shown, const std::vector<std::string>& argv, bool quietout,
               bool quieterr)
{
    const std::string& path = argv.at(0);
    // Our complaints about the program belong to its error stream: 2>nul
    // silences them, as it does cmd.exe's.
    std::FILE* err = quieterr ? nullptr : stderr;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (err)
            std::fprintf(err,
                         "'%s' is not recognized as an internal or external command,\n"
                         "operable program or batch file.\n",
                         shown.c_str());
        return 9009;
    }
    if (S_ISDIR(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        if (err)
            std::fprintf(err, "Access is denied: %s\n", shown.c_str());
        return 1;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quietout)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (quieterr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // We ignore SIGPIPE; the tools should not inherit that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t child;
    int error = posix_spawn(&child, path.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        if (err)
            std::fprintf(err, "cannot run %s: %s\n", shown.c_str(), std::strerror(error));
        return error == ENOENT ? 9009 : 1;
    }
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    if (WIFSIGNALED(status)) {
        if (err)
            std::fprintf(err, "%s was ended by signal %d (%s)\n", shown.c_str(),
                         WTERMSIG(status), strsignal(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}

}  // namespace posix
