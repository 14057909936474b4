/* newlib's <stdlib.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): today's random, srandom,
   initstate, setstate, itoa, utoa, llabs, atoll and lldiv are not declared,
   so a game's own function of such a name builds; ecvt, fcvt, gcvt, their
   kin and dtoa are. */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("random")
#undef random
#define random __gba_hidden_random
#pragma push_macro("srandom")
#undef srandom
#define srandom __gba_hidden_srandom
#pragma push_macro("initstate")
#undef initstate
#define initstate __gba_hidden_initstate
#pragma push_macro("setstate")
#undef setstate
#define setstate __gba_hidden_setstate
#pragma push_macro("itoa")
#undef itoa
#define itoa __gba_hidden_itoa
#pragma push_macro("utoa")
#undef utoa
#define utoa __gba_hidden_utoa
#pragma push_macro("llabs")
#undef llabs
#define llabs __gba_hidden_llabs
#pragma push_macro("atoll")
#undef atoll
#define atoll __gba_hidden_atoll
#pragma push_macro("lldiv")
#undef lldiv
#define lldiv __gba_hidden_lldiv
#endif
#include_next <stdlib.h>
#if __gba_old_libc
#undef random
#pragma pop_macro("random")
#undef srandom
#pragma pop_macro("srandom")
#undef initstate
#pragma pop_macro("initstate")
#undef setstate
#pragma pop_macro("setstate")
#undef itoa
#pragma pop_macro("itoa")
#undef utoa
#pragma pop_macro("utoa")
#undef llabs
#pragma pop_macro("llabs")
#undef atoll
#pragma pop_macro("atoll")
#undef lldiv
#pragma pop_macro("lldiv")
#endif

#if __gba_old_libc && !defined(__GBA_OLD_STDLIB_H)
#define __GBA_OLD_STDLIB_H
char *ecvt(double, int, int *, int *);
char *fcvt(double, int, int *, int *);
char *gcvt(double, int, char *);
char *ecvtf(float, int, int *, int *);
char *fcvtf(float, int, int *, int *);
char *ecvtbuf(double, int, int *, int *, char *);
char *fcvtbuf(double, int, int *, int *, char *);
char *dtoa(double, int, int, int *, int *, char **);
#endif
