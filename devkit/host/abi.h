// The old kit's struct layout on drive C: its compiler rounded every struct
// and union to 4 bytes (plugin/oldabi.cc).
#ifndef VORNAKIT_ABI_H
#define VORNAKIT_ABI_H

// Options for a gcc or g++ line (at most 1): our layout plugin when the line
// runs under one of the old kit's names (argv[0]), names no layout of its own
// and the kit has the plugin. The count.
int abi_options(char **args, const char *kit, int argc, char **argv);

#endif
