// Drive C's make: an old makefile's recipes run through the command
// interpreter, as the old kit's make ran them through cmd.exe; a makefile
// written for a POSIX shell runs as Debian's make runs it.
#ifndef VORNAKIT_MAKE_H
#define VORNAKIT_MAKE_H

enum { MAKE_POSIX, MAKE_CMD };

// Whether the makefile at `path` was written for cmd.exe (its SHELL names
// cmd, or a recipe starts with one of cmd's own commands or names a Windows
// path such as obj\*.o) or for a POSIX shell (anything else).
int make_style_of(const char *path);

// Runs Debian's make (`program`) for drive C (`kit`, whose bin/ is `self`),
// or, asked by such a make, one recipe line through vornakit-cmd. Returns
// only when nothing could be started.
int make_run(const char *kit, const char *self, const char *program, char **argv);

#endif
