// The old kit's linker added ARM/Thumb glue for a call to any global label
// not marked as Thumb, so `.GLOBL name` alone on ARM code in a .s file was
// enough. Today's ld adds glue only for symbols typed as functions: without
// it a Thumb bl lands in ARM code and the CPU runs garbage. Our as gives such
// labels the type the old linker assumed.
#define _GNU_SOURCE
#include "armlabels.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "replace.h"
#include "winname.h"

extern char **environ;

#define LARGEST (512u << 20) // an object larger than this is left alone

enum { ET_REL = 1, EM_ARM = 40, SHT_SYMTAB = 2, SHF_EXECINSTR = 4, SHN_LORESERVE = 0xFF00 };
enum { STB_GLOBAL = 1, STB_WEAK = 2, STT_NOTYPE = 0, STT_FUNC = 2 };

static uint32_t u32(const unsigned char *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint16_t u16(const unsigned char *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// The mapping state ('a', 't', 'd' or 0) in effect at VALUE of section INDEX.
static char mapping_at(const unsigned char *symbols, size_t count, const unsigned char *names,
                       size_t names_size, uint16_t index, uint32_t value)
{
    char state = 0;
    uint32_t best = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char *s = symbols + 16 * i;
        uint32_t name = u32(s);
        if (u16(s + 14) != index || name + 2 >= names_size)
            continue;
        const char *text = (const char *)names + name;
        if (text[0] != '$' || !strchr("atd", text[1]) || (text[2] != '\0' && text[2] != '.'))
            continue;
        uint32_t at = u32(s + 4);
        if (at <= value && (!state || at >= best)) {
            state = text[1];
            best = at;
        }
    }
    return state;
}

// Marks in place in the image; how many labels.
static size_t mark(unsigned char *image, size_t size)
{
    static const unsigned char magic[] = {0x7F, 'E', 'L', 'F', 1 /* 32-bit */, 1 /* little */};
    if (size < 52 || memcmp(image, magic, sizeof magic) != 0 || u16(image + 16) != ET_REL ||
        u16(image + 18) != EM_ARM)
        return 0;
    uint32_t sections = u32(image + 32);
    uint16_t entry = u16(image + 46), count = u16(image + 48);
    if (entry < 40 || sections > size || (size_t)entry * count > size - sections)
        return 0;
    size_t marked = 0;
    for (uint16_t k = 0; k < count; ++k) {
        const unsigned char *header = image + sections + (size_t)entry * k;
        if (u32(header + 4) != SHT_SYMTAB)
            continue;
        uint32_t offset = u32(header + 16), length = u32(header + 20), link = u32(header + 24);
        if (link >= count || offset > size || length > size - offset)
            continue;
        const unsigned char *strings = image + sections + (size_t)entry * link;
        uint32_t names = u32(strings + 16), names_size = u32(strings + 20);
        if (names > size || names_size > size - names)
            continue;
        unsigned char *symbols = image + offset;
        size_t total = length / 16;
        for (size_t i = 0; i < total; ++i) {
            unsigned char *s = symbols + 16 * i;
            unsigned char info = s[12];
            uint16_t index = u16(s + 14);
            if ((info >> 4 != STB_GLOBAL && info >> 4 != STB_WEAK) || (info & 15) != STT_NOTYPE ||
                index == 0 || index >= SHN_LORESERVE || index >= count)
                continue;
            const unsigned char *home = image + sections + (size_t)entry * index;
            if (!(u32(home + 8) & SHF_EXECINSTR))
                continue;
            if (mapping_at(symbols, total, image + names, names_size, index, u32(s + 4)) == 'a') {
                s[12] = (unsigned char)(info & 0xF0) | STT_FUNC;
                ++marked;
            }
        }
    }
    return marked;
}

static int read_all(int fd, unsigned char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO; // shorter than it said
            return -1;
        }
        done += (size_t)got;
    }
    return 0;
}

int mark_arm_labels(const char *file)
{
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0)
        return -1;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > LARGEST) {
        close(fd);
        return 0; // not a file we made sense of: left as it is
    }
    size_t size = (size_t)status.st_size;
    unsigned char *image = malloc(size ? size : 1);
    int failed = !image || read_all(fd, image, size) != 0;
    int saved = errno;
    close(fd);
    if (failed) {
        free(image);
        errno = saved;
        return -1;
    }
    if (mark(image, size) == 0) {
        free(image);
        return 0;
    }
    // Beside the object and renamed over it: never a half-written object.
    failed = replace_file(file, image, size, status.st_mode) != 0;
    saved = errno;
    free(image);
    errno = saved;
    return failed ? -1 : 0;
}

// as's output: -o FILE, -oFILE, else a.out.
static const char *output_of(char **args)
{
    const char *output = "a.out";
    for (int i = 1; args[i]; ++i) {
        if (strcmp(args[i], "-o") == 0 && args[i + 1])
            output = args[++i];
        else if (strncmp(args[i], "-o", 2) == 0 && args[i][2])
            output = args[i] + 2;
        else if (strcmp(args[i], "--") == 0)
            break;
    }
    return output;
}

// Whether FILE is what it was before as ran: as made no object (--version,
// --help) and left an older one of that name alone.
static int same_file(const char *file, const struct stat *before, int existed)
{
    struct stat now;
    if (stat(file, &now) != 0)
        return 1;
    return existed && now.st_ino == before->st_ino && now.st_dev == before->st_dev &&
           now.st_size == before->st_size && now.st_mtim.tv_sec == before->st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before->st_mtim.tv_nsec;
}

int assemble(char **args, const char *tool)
{
    // as ran with Windows file names (lib/libvornakit-names.so): the
    // object may be a spelling of the name it was given.
    const char *output = output_of(args);
    size_t length = strlen(output) + 1;
    char *found = malloc(length), *other = malloc(length);
    if (!found || !other) {
        fprintf(stderr, "%s: out of memory\n", tool);
        return 127;
    }
    struct stat before;
    int existed = stat(output, &before) == 0 ||
                  (winname_find(output, found, other, 0) == WINNAME_ONE && stat(found, &before) == 0);

    pid_t child;
    int spawned = posix_spawn(&child, args[0], NULL, NULL, args, environ);
    if (spawned != 0) {
        fprintf(stderr, "%s: cannot run %s: %s\n", tool, args[0], strerror(spawned));
        return 127;
    }
    int status;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            fprintf(stderr, "%s: cannot wait for %s: %s\n", tool, args[0], strerror(errno));
            return 127;
        }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    if (WEXITSTATUS(status) != 0)
        return WEXITSTATUS(status);
    if (access(output, F_OK) != 0 && winname_find(output, found, other, 1) == WINNAME_ONE)
        output = found;
    if (!same_file(output, &before, existed) && mark_arm_labels(output) != 0) {
        fprintf(stderr, "%s: cannot mark the ARM labels of the object: %s: %s\n", tool, output,
                strerror(errno));
        unlink(output);
        return 1;
    }
    free(found);
    free(other);
    return 0;
}
