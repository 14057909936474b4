// _toupper of the old C library as a function: for a lower-case letter
// only, as the macro.
#include <ctype.h>
#undef _toupper

int _toupper(int c)
{
    return (unsigned char)c - 'a' + 'A';
}
