/* The Windows-name rule's questions to Windows: no links, and a folder is
 * read afresh each time (the rule runs there only for our tools). */
#include "winname_platform.h"

#include <stdlib.h>
#include <sys/stat.h>

int winname_exists(const char *path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

int winname_folder_fits(const char *path, const char *part, size_t length, char *first,
                        char *second)
{
    size_t size;
    char *names = winname_read_names(path, &size);
    if (!names)
        return 0;
    int count = winname_fitting(names, size, part, length, first, second);
    free(names);
    return count;
}
