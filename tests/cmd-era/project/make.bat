@echo off
rem Builds tide.gba. Put DevKit Advance's bin folder on your PATH first,
rem then run: call make.bat

set CFLAGS=-O2 -Wall -mthumb -mthumb-interwork -Isrc
if not exist build mkdir build

for %%f in (src\*.c) do (
    echo Compiling %%~nxf
    gcc %CFLAGS% -c src\%%~nf.c -o build\%%~nf.o
    if errorlevel 1 goto fail
)
for %%f in (src\entity\*.c) do (
    echo Compiling entity\%%~nxf
    gcc %CFLAGS% -c src\entity\%%~nf.c -o build\%%~nf.o
    if errorlevel 1 goto fail
)
for %%f in (src\gfx\*.c) do (
    echo Compiling gfx\%%~nxf
    gcc %CFLAGS% -c src\gfx\%%~nf.c -o build\%%~nf.o
    if errorlevel 1 goto fail
)

echo Linking tide.elf
gcc -mthumb-interwork -o build\tide.elf build\*.o
if errorlevel 1 goto fail
objcopy -O binary build\tide.elf tide.gba
if errorlevel 1 goto fail
gbafix tide.gba -tTVQ_Advance -cTVQA -v1
echo Done: tide.gba
goto :eof

:fail
echo Build failed.
exit /b 1
