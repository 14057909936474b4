/* newlib's <ctype.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): _tolower and _toupper are
   functions too (the macros stay). */
#include <sys/features.h>
#include_next <ctype.h>

#if __gba_old_libc && !defined(__GBA_OLD_CTYPE_H)
#define __GBA_OLD_CTYPE_H
int (_tolower)(int);
int (_toupper)(int);
#endif
