/* newlib's <sys/select.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): no select and no
   pselect (sys/types.h, time.h and stdio.h read this header). */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("select")
#undef select
#define select __gba_hidden_select
#pragma push_macro("pselect")
#undef pselect
#define pselect __gba_hidden_pselect
#endif
#include_next <sys/select.h>
#if __gba_old_libc
#undef select
#pragma pop_macro("select")
#undef pselect
#pragma pop_macro("pselect")
#endif
