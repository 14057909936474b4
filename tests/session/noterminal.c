/* Runs a test without the controlling terminal of whoever started ctest, so
 * that nothing a program sends to /dev/tty (the window title) reaches the
 * user's own terminal. The test stays in ctest's process group, so a timeout
 * still ends all of it; a test that wants a terminal makes its own
 * pseudo-terminal. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: noterminal program [argument...]\n");
        return 2;
    }
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        /* A session leader giving the terminal up would hang up the whole
         * session; one that is not only lets go of it for itself and its
         * children. */
        if (getsid(0) == getpid()) {
            fprintf(stderr, "noterminal: a session leader cannot leave its terminal to run %s\n", argv[1]);
            return 2;
        }
        if (ioctl(tty, TIOCNOTTY) != 0) {
            fprintf(stderr, "noterminal: cannot leave the controlling terminal: %s\n", strerror(errno));
            return 2;
        }
        close(tty);
    }
    execvp(argv[1], argv + 1);
    fprintf(stderr, "noterminal: cannot run %s: %s\n", argv[1], strerror(errno));
    return 127;
}
