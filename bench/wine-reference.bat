@echo off
rem What vornakit.exe (the archive build) does, one cmd /c per line as its
rem system() calls start them; the yardstick for bench/wine.sh. The final
rem pause is left out. Run in the project folder; kept here with LF endings,
rem wine.sh writes it out with CR LF. A failed stage ends it, as it ends
rem vornakit; not with ||, which Wine 8.0's cmd follows after a success too.
cmd /c del *.gba>nul
cmd /c del *.o>nul
cmd /c del *.o>nul
cmd /c del *.elf>nul
cmd /c del *.sav>nul
cmd /c CLS
cmd /c lz\tools\gbfs tvqgba.gbfs lz\*.lz
cmd /c C:\devkitadv\bin\gcc  -c -O3 -ffast-math -mthumb -mthumb-interwork main.c
if errorlevel 1 exit /b 1
cmd /c C:\devkitadv\bin\gcc -marm -mthumb-interwork -o main.elf main.o
if errorlevel 1 exit /b 1
cmd /c C:\devkitadv\bin\objcopy -O binary main.elf main.gba
if errorlevel 1 exit /b 1
cmd /c lz\tools\padbin 256 main.gba
cmd /c copy /b main.gba+tvqgba.gbfs main2.gba
cmd /c copy /b main2.gba+ee.dat tvq.gba>nul
cmd /c del main.gba>nul
cmd /c del main.o>nul
cmd /c del main.elf>nul
cmd /c C:\devkitadv\tools\gbafix tvq.gba -tTVQ_Advance -cTVQA -v1>nul
cmd /c cls
