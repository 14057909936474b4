// _tolower of the old C library as a function: for an upper-case letter
// only, as the macro.
#include <ctype.h>
#undef _tolower

int _tolower(int c)
{
    return (unsigned char)c - 'A' + 'a';
}
