/* newlib's <time.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): strptime is declared. */
#include <sys/features.h>
#include_next <time.h>

#if __gba_old_libc && !defined(__GBA_OLD_TIME_H)
#define __GBA_OLD_TIME_H
char *strptime(const char *__restrict, const char *__restrict, struct tm *__restrict);
#endif
