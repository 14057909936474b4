/* newlib's <math.h> as the old kit's C library showed it, when the project
   chose nothing of its own (sys/features.h): sincos, sincosf, cabs,
   cabsf and matherr with its struct exception are declared. */
#include <sys/features.h>
#include_next <math.h>

#if __gba_old_libc && !defined(__GBA_OLD_MATH_H)
#define __GBA_OLD_MATH_H
void sincos(double, double *, double *);
void sincosf(float, float *, float *);
/* No prototype: old code passed a struct of two doubles, today's
   <complex.h> passes a double complex; the two travel alike. */
double cabs();
float cabsf();

/* What a game's own matherr was handed when a function of the old C
   library failed. */
struct exception {
    int type;
    char *name;
    double arg1;
    double arg2;
    double retval;
    int err;
};
int matherr(struct exception *);
#ifndef DOMAIN
#define DOMAIN 1
#endif
#ifndef SING
#define SING 2
#endif
#ifndef OVERFLOW
#define OVERFLOW 3
#endif
#ifndef UNDERFLOW
#define UNDERFLOW 4
#endif
#ifndef TLOSS
#define TLOSS 5
#endif
#ifndef PLOSS
#define PLOSS 6
#endif
#endif
