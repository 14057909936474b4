/* newlib's <sys/unistd.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): today's sync, usleep,
   truncate, daemon, symlink, readlink, chroot, fchdir, ftruncate and
   gethostname are not declared; swab and cuserid are. */
#include <sys/features.h>
#if __gba_old_libc
#pragma push_macro("sync")
#undef sync
#define sync __gba_hidden_sync
#pragma push_macro("usleep")
#undef usleep
#define usleep __gba_hidden_usleep
#pragma push_macro("truncate")
#undef truncate
#define truncate __gba_hidden_truncate
#pragma push_macro("daemon")
#undef daemon
#define daemon __gba_hidden_daemon
#pragma push_macro("symlink")
#undef symlink
#define symlink __gba_hidden_symlink
#pragma push_macro("readlink")
#undef readlink
#define readlink __gba_hidden_readlink
#pragma push_macro("chroot")
#undef chroot
#define chroot __gba_hidden_chroot
#pragma push_macro("fchdir")
#undef fchdir
#define fchdir __gba_hidden_fchdir
#pragma push_macro("ftruncate")
#undef ftruncate
#define ftruncate __gba_hidden_ftruncate
#pragma push_macro("gethostname")
#undef gethostname
#define gethostname __gba_hidden_gethostname
#endif
#include_next <sys/unistd.h>
#if __gba_old_libc
#undef sync
#pragma pop_macro("sync")
#undef usleep
#pragma pop_macro("usleep")
#undef truncate
#pragma pop_macro("truncate")
#undef daemon
#pragma pop_macro("daemon")
#undef symlink
#pragma pop_macro("symlink")
#undef readlink
#pragma pop_macro("readlink")
#undef chroot
#pragma pop_macro("chroot")
#undef fchdir
#pragma pop_macro("fchdir")
#undef ftruncate
#pragma pop_macro("ftruncate")
#undef gethostname
#pragma pop_macro("gethostname")
#endif

#if __gba_old_libc && !defined(__GBA_OLD_UNISTD_H)
#define __GBA_OLD_UNISTD_H
void swab(const void *__restrict, void *__restrict, ssize_t);
char *cuserid(char *);
#endif
