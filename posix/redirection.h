// Redirections of a command or block: our own fds 0-9 point where the
// line says while it runs, so built-ins and programs alike use them; the
// old ones come back when it ends.
#pragma once
#include <vector>

#include "parser.h"

namespace posix {

class redirection {
public:
    redirection() = default;
    redirection(const redirection&) = delete;
    redirection& operator=(const redirection&) = delete;
    ~redirection();

    // In order, as cmd applies them: "2>&1 >log" leaves errors where
    // output was. False, with cmd's message written, when a file cannot be
    // opened; nothing is then redirected.
    bool open(const std::vector<redirect>& targets);
    // fd becomes a copy of from.
    bool tofd(int fd, int from);

private:
    bool keep(int fd);
    int saved[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool touched[10] = {};
};

}  // namespace posix
