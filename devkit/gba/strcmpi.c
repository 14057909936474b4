// The DOS-style case-insensitive comparisons of DevKit Advance's C library,
// over newlib's strcasecmp and strncasecmp.
#include <string.h>
#include <strings.h>

int strcmpi(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

int stricmp(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

int strncmpi(const char *a, const char *b, size_t n)
{
    return strncasecmp(a, b, n);
}

int strnicmp(const char *a, const char *b, size_t n)
{
    return strncasecmp(a, b, n);
}
