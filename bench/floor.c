/* The floor for a whole vornakit run: the archive build's steps with plain
 * system calls and nothing else. It deletes what the clean-up deletes,
 * spawns the same tools with the same arguments in the same order, joins
 * the files as copy /b does, and reads one byte for the pause. No colours,
 * no title, no interpreter, no checks beyond a tool's status.
 * Usage (in the project folder): floor DRIVE_C */
#define _GNU_SOURCE /* copy_file_range */
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int endswith(const char* name, const char* suffix)
{
    size_t n = strlen(name), s = strlen(suffix);
    return n >= s && strcasecmp(name + n - s, suffix) == 0;
}

static void delete(const char* suffix)
{
    DIR* dir = opendir(".");
    if (!dir)
        return;
    struct dirent* entry;
    while ((entry = readdir(dir)))
        if ((entry->d_type == DT_REG || entry->d_type == DT_LNK) && endswith(entry->d_name, suffix))
            unlinkat(dirfd(dir), entry->d_name, 0);
    closedir(dir);
}

static int run(char** argv, int quiet)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int status = 1;
    if (posix_spawn(&child, argv[0], &actions, NULL, argv, environ) == 0)
        waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

static void join(const char* a, const char* b, const char* target)
{
    int out = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* sources[] = {a, b};
    for (int i = 0; i < 2; ++i) {
        int in = open(sources[i], O_RDONLY);
        if (in < 0)
            continue;
        while (copy_file_range(in, NULL, out, NULL, 1 << 30, 0) > 0) {
        }
        close(in);
    }
    close(out);
}

static int byname(const void* a, const void* b)
{
    return strcasecmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char** argv)
{
    const char* c = argc > 1 ? argv[1] : ".";
    char gcc[4096], objcopy[4096], gbafix[4096];
    snprintf(gcc, sizeof gcc, "%s/devkitadv/bin/gcc", c);
    snprintf(objcopy, sizeof objcopy, "%s/devkitadv/bin/objcopy", c);
    snprintf(gbafix, sizeof gbafix, "%s/devkitadv/tools/gbafix", c);

    delete(".gba");
    delete(".o");
    delete(".o");
    delete(".elf");
    delete(".sav");
    static const char banner[] = "banner\n";
    (void)!write(1, banner, sizeof banner - 1);

    /* lz\*.lz, expanded and sorted as the interpreter does */
    char* gbfs[4096] = {"lz/tools/gbfs", "tvqgba.gbfs"};
    int count = 2;
    DIR* dir = opendir("lz");
    struct dirent* entry;
    while (dir && (entry = readdir(dir)) && count < 4095)
        if (entry->d_type == DT_REG && endswith(entry->d_name, ".lz")) {
            char* path = malloc(strlen(entry->d_name) + 4);
            sprintf(path, "lz/%s", entry->d_name);
            gbfs[count++] = path;
        }
    if (dir)
        closedir(dir);
    qsort(gbfs + 2, (size_t)(count - 2), sizeof *gbfs, byname);
    gbfs[count] = NULL;
    run(gbfs, 0);

    char* compile[] = {gcc, "-c", "-O3", "-ffast-math", "-mthumb", "-mthumb-interwork", "main.c", NULL};
    char* link[] = {gcc, "-marm", "-mthumb-interwork", "-o", "main.elf", "main.o", NULL};
    char* rom[] = {objcopy, "-O", "binary", "main.elf", "main.gba", NULL};
    char* pad[] = {"lz/tools/padbin", "256", "main.gba", NULL};
    char* stamp[] = {gbafix, "tvq.gba", "-tTVQ_Advance", "-cTVQA", "-v1", NULL};
    if (run(compile, 0) || run(link, 0) || run(rom, 0))
        return 1;
    run(pad, 0);
    join("main.gba", "tvqgba.gbfs", "main2.gba");
    join("main2.gba", "ee.dat", "tvq.gba");
    unlink("main.gba");
    unlink("main.o");
    unlink("main.elf");
    run(stamp, 1);
    char key;
    (void)!read(0, &key, 1);
    return 0;
}
