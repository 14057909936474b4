// lib/toolchain: the Debian tools our build found, "NAME FULL-PATH" a line.
// Read once per process: every compile asks it for five names.
#ifndef VORNAKIT_TOOLCHAIN_H
#define VORNAKIT_TOOLCHAIN_H
#include <sys/stat.h>

// Reads the kit's list if not read yet: 1, or 0 with errno (ENOENT: there
// is none, as when drive C was built without a cross toolchain).
int toolchain_read(const char *kit);

// The full path listed for `name` (a copy the caller owns), or NULL.
char *toolchain_find(const char *kit, const char *name);

// The list's stamp as it was read; NULL before a read that worked.
const struct stat *toolchain_stamp(void);

#endif
