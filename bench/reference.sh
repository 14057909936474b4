#!/bin/sh
# What vornakit (the archive build) does, as a plain POSIX shell script with
# the same tools and rm, cat and true; the yardstick for the whole run.
# Usage (in the project folder): sh reference.sh DRIVE_C
c=$1
rm -f -- *.gba
rm -f -- *.o
rm -f -- *.o
rm -f -- *.elf
rm -f -- *.sav
printf 'banner\n'
lz/tools/gbfs tvqgba.gbfs lz/*.lz
"$c/devkitadv/bin/gcc" -c -O3 -ffast-math -mthumb -mthumb-interwork main.c || exit 1
"$c/devkitadv/bin/gcc" -marm -mthumb-interwork -o main.elf main.o || exit 1
"$c/devkitadv/bin/objcopy" -O binary main.elf main.gba || exit 1
lz/tools/padbin 256 main.gba
cat main.gba tvqgba.gbfs > main2.gba
cat main2.gba ee.dat > tvq.gba
rm -f main.gba
rm -f main.o
rm -f main.elf
"$c/devkitadv/tools/gbafix" tvq.gba -tTVQ_Advance -cTVQA -v1 > /dev/null
true # the pause
