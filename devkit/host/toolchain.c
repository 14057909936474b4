/*
 * Loads the kit's lib/toolchain list, lines of the form "name /path", once into a static buffer
 * and looks tools up in it. The first read's outcome is cached: later calls reuse the text, or
 * fail again with the same errno without touching the disk. toolchain_stamp gives the file's fstat
 * data only after a successful read.
 */
#define _GNU_SOURCE
#include "toolchain.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Files this large or larger are refused with EFBIG; the buffer takes one byte more for the
// terminating NUL.
#define LARGEST (1u << 20) // a list of a dozen tools

static char *text;
static struct stat stamp;
static int errno_of_read;

// 0 with errno_of_read set.
static int failed(int fd, int error)
{
    // Dropping a partial buffer keeps text NULL, so later calls take the cached-error path.
    free(text);
    text = NULL;
    if (fd >= 0)
        close(fd);
    errno = errno_of_read = error;
    return 0;
}

int toolchain_read(const char *kit)
{
    if (text)
        return 1;
    if (errno_of_read) {
        errno = errno_of_read;
        return 0;
    }
    char file[PATH_MAX];
    snprintf(file, sizeof file, "%s/lib/toolchain", kit);
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &stamp) != 0)
        return failed(fd, errno);
    if (!S_ISREG(stamp.st_mode))
        return failed(fd, S_ISDIR(stamp.st_mode) ? EISDIR : EINVAL);
    if ((size_t)stamp.st_size >= LARGEST)
        return failed(fd, EFBIG);
    if (!(text = malloc((size_t)stamp.st_size + 1)))
        return failed(fd, ENOMEM);
    size_t done = 0;
    while (done < (size_t)stamp.st_size) {
        ssize_t got = read(fd, text + done, (size_t)stamp.st_size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failed(fd, errno);
        if (got == 0)
            break; // cut short since the stamp: what is there is the list
        done += (size_t)got;
    }
    close(fd);
    text[done] = '\0';
    return 1;
}

char *toolchain_find(const char *kit, const char *name)
{
    if (!toolchain_read(kit))
        return NULL;
    size_t length = strlen(name);
    // Each step goes to the line's end, then past its newline if there is one; the loop ends at
    // the terminating NUL.
    for (const char *line = text; *line; line += strcspn(line, "\n"), line += *line == '\n') {
        // Stops at '\r' too, so CRLF lines lose it. For name "gcc" and line "gcc /usr/bin/gcc",
        // length is 3, the space and '/' match, and the caller gets a freeable copy of
        // "/usr/bin/gcc".
        size_t size = strcspn(line, "\r\n");
        if (size > length + 1 && strncmp(line, name, length) == 0 && line[length] == ' ' &&
            line[length + 1] == '/')
            return strndup(line + length + 1, size - length - 1);
    }
    return NULL;
}

const struct stat *toolchain_stamp(void)
{
    return text ? &stamp : NULL;
}
