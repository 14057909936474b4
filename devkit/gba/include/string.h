/* newlib's <string.h>, plus the DOS-style names DevKit Advance's C library
   had and code of that era calls without declaring anything else. When the
   project chose nothing of its own (sys/features.h), as the old kit's C
   library showed it too: today's stpcpy and stpncpy are not declared (fls:
   strings.h), mempcpy is. */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("stpcpy")
#undef stpcpy
#define stpcpy __gba_hidden_stpcpy
#pragma push_macro("stpncpy")
#undef stpncpy
#define stpncpy __gba_hidden_stpncpy
#endif
#include_next <string.h>
#if __gba_old_libc
#undef stpcpy
#pragma pop_macro("stpcpy")
#undef stpncpy
#pragma pop_macro("stpncpy")
#endif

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

#if __gba_old_libc && !defined(__GBA_OLD_STRING_H)
#define __GBA_OLD_STRING_H
void *mempcpy(void *, const void *, size_t);
#endif
