// What drive C's gcc adds so that a game's empty delay loops stay and take
// the time the old kit's compiler gave them (plugin/keeploops.cc).
#ifndef VORNAKIT_DELAYS_H
#define VORNAKIT_DELAYS_H

// Options for a gcc or g++ line (at most 4): our plugin when the kit has it,
// else flags that keep the loops without their old timing. The count.
int delay_options(char **args, const char *kit, int argc, char **argv);

#endif
