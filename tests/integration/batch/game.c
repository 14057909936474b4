/* The game every batch file of the suite builds: it shows GREETING (a
   number given by the batch file's compile line) as the backdrop colour and
   reports it, plus what another source adds, in its record at 0x0203FF00:
   magic "VKC1", status 1 once drawn, the value. */
#define REG_DISPCNT (*(volatile unsigned short *)0x04000000)
#define BG_PALETTE ((volatile unsigned short *)0x05000000)

#ifndef GREETING
#error "the batch file must give -DGREETING=..."
#endif

/* A second source may add to the value; alone, the game adds nothing. */
__attribute__((weak)) unsigned extra_value(void) { return 0; }

int main(void)
{
    volatile unsigned *record = (volatile unsigned *)0x0203FF00;
    unsigned value = GREETING + extra_value();
    record[0] = 0x31434B56;
    record[2] = value;
    REG_DISPCNT = 0; /* mode 0, no layers: the backdrop fills the screen */
    BG_PALETTE[0] = value & 0x7FFF;
    record[1] = 1;
    for (;;)
        ;
}
