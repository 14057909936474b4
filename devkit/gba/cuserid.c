// cuserid of the old C library: a console has no user, so the name is not
// found: an empty S, or NULL when there is no S.
#include <stddef.h>

char *cuserid(char *s)
{
    if (s)
        s[0] = '\0';
    return s;
}
