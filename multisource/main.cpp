// vornakit-multisource: builds the seven-source project in the current
// folder into tvq.gba, the raw ROM image followed by ee.dat.
#include "commands.h"
#include "presentation.h"
#include "stages.h"

int main()
{
    runcommand("del *.gba>nul");
    runcommand("del data*.o>nul");
    runcommand("del *.o>nul");
    runcommand("del *.elf>nul");
    runcommand("del *.sav>nul");
    showbanner();

    if (!compilestage("C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork main.c"
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork l1.c"
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork backgrounds.c"
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork music.c "
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork rotostuff.c"
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork sounds.c"
                      " && C:\\devkitadv\\bin\\gcc -c -O3 -mthumb-interwork allobjs.c"))
        return 1;
    if (!linkstage("C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf *.o"))
        return 1;
    if (!romstage("C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba"))
        return 1;
    // The assembly steps do not stop the build; they only decide the status.
    bool made = runcommand("copy /b main.gba+ee.dat tvq.gba>nul") == 0;
    runcommand("del main.gba>nul");
    runcommand("del main.o>nul");
    runcommand("del main.elf>nul");
    made &= runcommand("C:\\devkitadv\\tools\\gbafix tvq.gba -tTVQ_Advance -cTVQA -v1>nul") == 0;

    finalpause();
    return made ? 0 : 1;
}
