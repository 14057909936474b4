/* Every signal whose default action ends the process: what ends us (but
 * SIGKILL) gets to undo first. One list for the C of drive C's host
 * programs and the C++ of the programs and tools alike. */
#ifndef VORNAKIT_ENDING_SIGNALS_H
#define VORNAKIT_ENDING_SIGNALS_H

#include <signal.h>

static const int vornakit_ending_signals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP,
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPOLL)
    SIGPOLL, /* SIGIO on Linux, where it ends a process */
#endif
};

#define VORNAKIT_ENDING_COUNT (sizeof vornakit_ending_signals / sizeof vornakit_ending_signals[0])

/* Fills `set` with every ending signal, the real-time ones too. */
static inline void vornakit_ending_set(sigset_t *set)
{
    sigemptyset(set);
    for (unsigned i = 0; i < VORNAKIT_ENDING_COUNT; ++i)
        sigaddset(set, vornakit_ending_signals[i]);
#if defined(SIGRTMIN)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(set, signal);
#endif
}

#endif
