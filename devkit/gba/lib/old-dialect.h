/* Read before a C source that names no -std= of its own (lib/gba.specs):
   the old compiler's gnu89 as games of that era were written for it. Its
   plain `inline` comes from -fgnu89-inline; here what its preprocessor did
   not define. */
#pragma GCC system_header
#undef __STDC_VERSION__
/* Newlib's headers show the C library as the old kit's showed it
   (include/sys/features.h). */
#define __gba_old_dialect 1
