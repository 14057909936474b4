// The few system calls newlib needs, for a machine with no operating system.
// Everything else falls through to libnosys (fails with ENOSYS).
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>

// The heap's bounds come from whichever linker script the game links with.
// Ours defines __heap_limit (EWRAM's end, or the stacks' when the heap is in
// IWRAM); scripts of the old kit's era define __eheap_start/__eheap_end, or
// only end, with the heap running up to the stack. Weak, so a script that
// lacks some of them still links; an absent one reads as 0.
extern char end[] __attribute__((weak));
extern char __heap_limit[] __attribute__((weak));
extern char __eheap_start[] __attribute__((weak));
extern char __eheap_end[] __attribute__((weak));

#define EWRAM_END ((char *)0x02040000)
#define STACK_ROOM 0x400 // what the game's deepest calls may still need

static char *heap_start(void)
{
    return __heap_limit ? end : __eheap_start && __eheap_end ? __eheap_start : end;
}

static char *heap_limit(void)
{
    if (__heap_limit)
        return __heap_limit;
    if (__eheap_start && __eheap_end)
        return __eheap_end;
    if ((unsigned long)end >> 24 == 0x02)
        return EWRAM_END;
    char *stack; // grows down towards the heap
    __asm__("mov %0, sp" : "=r"(stack));
    return stack - STACK_ROOM;
}

// malloc must fail cleanly rather than run past EWRAM into its mirror or
// into the stack.
void *_sbrk(ptrdiff_t increment)
{
    static char *brk;
    if (!brk)
        brk = heap_start();
    char *start = heap_start(), *limit = heap_limit();
    if (!start || increment > limit - brk || increment < start - brk) {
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
