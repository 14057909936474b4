#include "ending.h"

#include <cerrno>

#include "ending_signals.h"

namespace ending {

namespace {

// A fixed stack: the handler may only read what is already there.
struct action {
    void (*undo)(void*);
    void* data;
};
constexpr int room = 16;
action kept[room];
struct sigaction previous[NSIG];
bool installed = false;

void runall()
{
    for (int handle = room; handle-- > 0;) {
        action it = kept[handle];
        kept[handle] = {};
        if (it.undo)
            it.undo(it.data);
    }
}

extern "C" void onending(int signal)
{
    int error = errno;
    runall();
    // As it would have been without us; delivered again once we return.
    sigaction(signal, &previous[signal], nullptr);
    raise(signal);
    errno = error;
}

void install(int signal, const struct sigaction& handler)
{
    struct sigaction current;
    // One ignored by whoever started us (nohup) cannot end us: it stays so.
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return;
    previous[signal] = current;
    sigaction(signal, &handler, nullptr);
}

void installall()
{
    installed = true;
    struct sigaction handler = {};
    handler.sa_handler = onending;
    // One undo at a time, whichever signals come.
    vornakit_ending_set(&handler.sa_mask);
    for (int signal : vornakit_ending_signals)
        install(signal, handler);
#if defined(SIGRTMIN)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        install(signal, handler);
#endif
}

}  // namespace

blocker::blocker()
{
    sigset_t set;
    vornakit_ending_set(&set);
    sigprocmask(SIG_BLOCK, &set, &old);
}

blocker::~blocker() { sigprocmask(SIG_SETMASK, &old, nullptr); }

int push(void (*undo)(void*), void* data)
{
    blocker held;
    if (!installed)
        installall();
    for (int handle = 0; handle < room; ++handle)
        if (!kept[handle].undo) {
            kept[handle] = {undo, data};
            return handle;
        }
    return -1;
}

void forget(int handle)
{
    blocker held;
    if (handle >= 0 && handle < room)
        kept[handle] = {};
}

void undoall()
{
    blocker held;
    runall();
}

}  // namespace ending
