/* newlib's <sys/features.h>, which every header of the C library reads
   first. Before it runs: whether this compile sees the C library as the old
   kit's showed it. It does when drive C's dialect is on (lib/old-dialect.h:
   the project named no -std=) and the source asked for no feature set of
   its own before its first header; C++ always sees today's. */
#ifndef __gba_old_libc_decided
#define __gba_old_libc_decided
#if defined(__gba_old_dialect) && !defined(__cplusplus) && !defined(_POSIX_SOURCE) &&             \
    !defined(_POSIX_C_SOURCE) && !defined(_XOPEN_SOURCE) && !defined(_GNU_SOURCE) &&             \
    !defined(_BSD_SOURCE) && !defined(_SVID_SOURCE) && !defined(_DEFAULT_SOURCE) &&             \
    !defined(_ISOC99_SOURCE) && !defined(_ISOC11_SOURCE) && !defined(_ATFILE_SOURCE) &&          \
    !defined(_LARGEFILE_SOURCE)
#define __gba_old_libc 1
#endif
#endif
#include_next <sys/features.h>
/* newlib reads the C standard from __STDC_VERSION__, which the old dialect
   lacks; the compiler is today's, and what C11 added stays declared. */
#if defined(__gba_old_dialect) && __ISO_C_VISIBLE < 2011
#undef __ISO_C_VISIBLE
#define __ISO_C_VISIBLE 2011
#endif
