/* newlib's <string.h>, plus the DOS-style names DevKit Advance's C library
   had and code of that era calls without declaring anything else. */
#include_next <string.h>

#ifndef VORNAKIT_STRING_H
#define VORNAKIT_STRING_H
#ifdef __cplusplus
extern "C" {
#endif
int strcmpi(const char *a, const char *b);
int stricmp(const char *a, const char *b);
int strncmpi(const char *a, const char *b, size_t n);
int strnicmp(const char *a, const char *b, size_t n);
#ifdef __cplusplus
}
#endif
#endif
