// Whatever signal ends us, the undo actions kept here run first (reset the
// colour, restore the terminal, remove a temporary), each once; then the
// signal takes its course.
#pragma once
#include <csignal>

namespace ending {

// Holds back every ending signal while it lives: what an undo action reads
// changes only under it.
class blocker {
public:
    blocker();
    ~blocker();
    blocker(const blocker&) = delete;
    blocker& operator=(const blocker&) = delete;

private:
    sigset_t old;
};

// Keeps `undo` to run, with `data`, should a signal end us. It runs in a
// signal handler: only async-signal-safe calls, and `data` stays valid
// until forget(). The first one installs the handlers, on every ending
// signal not ignored (nohup). Returns a handle, or -1 when all are taken.
int push(void (*undo)(void*), void* data);

// Drops an action without running it.
void forget(int handle);

// Runs every action kept, each once, and drops them: for an end that comes
// by another road, as a program ended by a signal that ends us too.
void undoall();

}  // namespace ending
