#include "presentation.h"

#include "commands.h"
#include "console.h"
#include "platform.h"

void showbanner()
{
    settitle("Vornakit Quendrix Game Boy Advance Edition");
    runcommand("CLS");
    setcolor(color::banner);
    messageline("Vornakit, the Game Boy Advance build helper, by the Vornakit developers");
    messageline("For this tool to work properly, your GBA Projects must all be organized in folders.");
    messageline("The source file MUST be named 'main.c.'");
    separator();
    separator();
    separator();
    separator();
}

void finalpause()
{
    // The cartridge is stamped: a second build in this folder need not wait
    // for our key.
    platform::releasefolder();
    setcolor(color::finalpause);
    runcommand("PAUSE");
    runcommand("cls");
}
