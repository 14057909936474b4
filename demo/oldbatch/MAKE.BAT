@ECHO OFF
REM Starfield Garden - build script
REM Needs DevKit Advance in C:\devkitadv. Run it from this folder.

set path=C:\devkitadv\bin;%path%
set NAME=garden

echo Compiling %NAME%...
gcc -c -O2 -mthumb -mthumb-interwork main.c
if errorlevel 1 goto error
gcc -mthumb-interwork -o %NAME%.elf main.o
if errorlevel 1 goto error
objcopy -O binary %NAME%.elf %NAME%.gba
gbafix %NAME%.gba -tTVQ_Advance -cTVQA -v1
del %NAME%.elf
del *.o
echo.
echo Done: %NAME%.gba
goto end

:error
echo.
echo Build failed!

:end
pause
