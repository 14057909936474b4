/* newlib's <stdio.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): dprintf, vdprintf and
   fmemopen are not declared (select: sys/select.h); asprintf, vasprintf
   and fcloseall are. */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("dprintf")
#undef dprintf
#define dprintf __gba_hidden_dprintf
#pragma push_macro("vdprintf")
#undef vdprintf
#define vdprintf __gba_hidden_vdprintf
#pragma push_macro("fmemopen")
#undef fmemopen
#define fmemopen __gba_hidden_fmemopen
#endif
#include_next <stdio.h>
#if __gba_old_libc
#undef dprintf
#pragma pop_macro("dprintf")
#undef vdprintf
#pragma pop_macro("vdprintf")
#undef fmemopen
#pragma pop_macro("fmemopen")
#endif

#if __gba_old_libc && !defined(__GBA_OLD_STDIO_H)
#define __GBA_OLD_STDIO_H
int asprintf(char **__restrict, const char *__restrict, ...)
    _ATTRIBUTE((__format__(__printf__, 2, 3)));
int vasprintf(char **, const char *, __VALIST) _ATTRIBUTE((__format__(__printf__, 2, 0)));
int fcloseall(void);
#endif
