// oldabi: a plugin for the cross compiler drive C's gcc runs when a compile
// is one of the old kit's. Its compiler (GCC 3, APCS) rounded the size of
// every struct and union to 4 bytes; today's AAPCS rounds to the members'
// own alignment. Games of that era depend on it without saying so: a read
// past the end of one array lands in the next member where the old layout
// put it. -mstructure-size-boundary=32 does the same, but GCC 12 warns on
// every compile it is given to; here the value is set after the target's
// option override ran (the one place that would warn or reset it), before
// the first type of the unit is laid out. It is not saved with target or
// optimize attributes, so it holds for the whole unit, C and C++ alike.
#include "gcc-plugin.h"
#include "plugin-version.h"
#include "tm.h"

int plugin_is_GPL_compatible;

namespace {

void old_layout(void *, void *)
{
    arm_structure_size_boundary = 32;
}

} // namespace

int plugin_init(struct plugin_name_args *info, struct plugin_gcc_version *version)
{
    if (!plugin_default_version_check(version, &gcc_version)) {
        fprintf(stderr, "oldabi: built for GCC %s, loaded into %s\n", gcc_version.basever, version->basever);
        return 1;
    }
    register_callback(info->base_name, PLUGIN_START_UNIT, old_layout, NULL);
    return 0;
}
