// dtoa as the old C library declared it: the digits of a double, over
// newlib's reentrant conversion (the string lives until the next call).
#include <reent.h>
#include <stdlib.h>

char *dtoa(double value, int mode, int digits, int *point, int *negative, char **end)
{
    return _dtoa_r(_REENT, value, mode, digits, point, negative, end);
}
