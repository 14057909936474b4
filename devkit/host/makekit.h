// A makefile of the era names its kit by the Windows folder it had
// (DEVKIT = C:/devkitadv, CC = c:\devkitadv\bin\gcc). Such a variable is
// given again on make's command line with drive C's kit in that folder's
// place, as vornakit-cmd reads any devkitadv folder as the kit.
#ifndef VORNAKIT_MAKEKIT_H
#define VORNAKIT_MAKEKIT_H

// The NAME=value words to add for the makefile at `path` (NULL-terminated,
// allocated), leaving out every variable the command line `argv` already
// sets and every `override` or `+=` one. NULL when there are none.
char **kit_variables(const char *path, const char *kit, char **argv);

#endif
