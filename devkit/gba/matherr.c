// The old C library's matherr: a game's own replaces this one, which asks
// for the usual handling of the error (0).
struct exception;

int matherr(struct exception *error)
{
    (void)error;
    return 0;
}
