// vornakit: builds the project in the current folder into tvq.gba, with its
// data files packed into a GBFS archive appended to the padded ROM image.
#include "commands.h"
#include "presentation.h"
#include "stages.h"

int main()
{
    runcommand("del *.gba>nul");
    runcommand("del *.o>nul");
    runcommand("del *.o>nul");
    runcommand("del *.elf>nul");
    runcommand("del *.sav>nul");
    showbanner();

    // The assembly steps do not stop the build; they only decide the status.
    bool made = runcommand("lz\\tools\\gbfs tvqgba.gbfs lz\\*.lz") == 0;
    if (!compilestage("C:\\devkitadv\\bin\\gcc  -c -O3 -ffast-math -mthumb -mthumb-interwork main.c"))
        return 1;
    if (!linkstage("C:\\devkitadv\\bin\\gcc -marm -mthumb-interwork -o main.elf main.o"))
        return 1;
    if (!romstage("C:\\devkitadv\\bin\\objcopy -O binary main.elf main.gba"))
        return 1;
    made &= runcommand("lz\\tools\\padbin 256 main.gba") == 0;
    made &= runcommand("copy /b main.gba+tvqgba.gbfs main2.gba") == 0;
    made &= runcommand("copy /b main2.gba+ee.dat tvq.gba>nul") == 0;
    runcommand("del main.gba>nul");
    runcommand("del main.o>nul");
    runcommand("del main.elf>nul");
    made &= runcommand("C:\\devkitadv\\tools\\gbafix tvq.gba -tTVQ_Advance -cTVQA -v1>nul") == 0;

    finalpause();
    return made ? 0 : 1;
}
