/*
 * Puts a file in place atomically: the data goes into a unique temporary beside the target
 * (mkstemp), then rename swaps it in. The ending signals stay blocked from creating the temporary
 * until it is renamed or unlinked, so none is left behind.
 */
#define _GNU_SOURCE
#include "replace.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.h"

/* Loops over short writes and retries on EINTR; a zero-byte write becomes EIO so the loop cannot
   spin forever. */
static int write_all(int fd, const unsigned char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        ssize_t put = write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return -1;
        }
        done += (size_t)put;
    }
    return 0;
}

int replace_file(const char *file, const void *data, size_t size, mode_t mode)
{
    char *temporary;
    if (asprintf(&temporary, "%s.XXXXXX", file) < 0) {
        errno = ENOMEM;
        return -1;
    }
    sigset_t ending, original;
    vornakit_ending_set(&ending);
    sigprocmask(SIG_BLOCK, &ending, &original);
    int out = mkstemp(temporary);
    int failed = out < 0 || fchmod(out, mode & 07777) != 0 || write_all(out, data, size) != 0;
    /* Kept from the first failure, since close, unlink and sigprocmask may overwrite errno. */
    int saved = errno;
    if (out >= 0 && close(out) != 0 && !failed) {
        failed = 1;
        saved = errno;
    }
    if (!failed && rename(temporary, file) != 0) {
        failed = 1;
        saved = errno;
    }
    /* Unlinks only when mkstemp made a file; after a successful rename the temporary name no
       longer exists. */
    if (failed && out >= 0)
        unlink(temporary);
    sigprocmask(SIG_SETMASK, &original, NULL);
    free(temporary);
    errno = saved;
    return failed ? -1 : 0;
}
