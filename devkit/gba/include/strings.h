/* newlib's <strings.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): no fls. */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("fls")
#undef fls
#define fls __gba_hidden_fls
#endif
#include_next <strings.h>
#if __gba_old_libc
#undef fls
#pragma pop_macro("fls")
#endif
