// Where ccache keeps its files, and whether that folder
// can be trusted: a folder another user can write to lets them choose the
// objects that land in a cartridge.
#ifndef VORNAKIT_CACHE_FOLDER_H
#define VORNAKIT_CACHE_FOLDER_H
#include <limits.h>

// ccache's folder: $CCACHE_DIR, else $XDG_CACHE_HOME/ccache, else
// ~/.cache/ccache. Made when missing. Usable only when it is ours, no one
// else can write to it or to any folder above it (but sticky ones such as
// /tmp), and every link on the way belongs to us or to root.
// Its descriptor, with its path in `path`; else -1 with what is wrong in `why`.
int cache_folder(char path[PATH_MAX], const char **why);

#endif
