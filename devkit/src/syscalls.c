// The few system calls newlib needs, for a machine with no operating system.
// Everything else falls through to libnosys (fails with ENOSYS).
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>

extern char end[];          // from the linker script: the heap's start
extern char __heap_limit[]; // and its end: EWRAM's, or the stacks' in IWRAM

// malloc must fail cleanly rather than run past EWRAM into its mirror.
void *_sbrk(ptrdiff_t increment)
{
    static char *brk = end;
    if (increment > __heap_limit - brk || increment < end - brk) {
        errno = ENOMEM;
        return (void *)-1;
    }
    char *previous = brk;
    brk += increment;
    return previous;
}

// There is no text console: what printf writes is dropped, but counted as
// written so stdio does not report an error.
int _write(int fd, const void *buffer, size_t length)
{
    (void)fd;
    (void)buffer;
    return (int)length;
}

int _read(int fd, void *buffer, size_t length)
{
    (void)fd;
    (void)buffer;
    (void)length;
    return 0;
}

int _close(int fd)
{
    (void)fd;
    errno = EBADF;
    return -1;
}

int _fstat(int fd, struct stat *status)
{
    (void)fd;
    status->st_mode = S_IFCHR;
    return 0;
}

int _isatty(int fd)
{
    (void)fd;
    return 1;
}

int _lseek(int fd, int offset, int whence)
{
    (void)fd;
    (void)offset;
    (void)whence;
    return 0;
}

int _getpid(void)
{
    return 1;
}

int _kill(int pid, int signal)
{
    (void)pid;
    (void)signal;
    errno = EINVAL;
    return -1;
}

// A game has nowhere to return to: stop here.
void _exit(int status)
{
    (void)status;
    for (;;)
        ;
}
