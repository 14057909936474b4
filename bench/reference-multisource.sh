#!/bin/sh
# What vornakit-multisource does, as a plain POSIX shell script with the same
# tools and rm and cat; the yardstick for a whole multi-source build.
# Usage (in the project folder): sh reference-multisource.sh DRIVE_C
c=$1/devkitadv
rm -f -- *.gba
rm -f -- data*.o
rm -f -- *.o
rm -f -- *.elf
rm -f -- *.sav
printf 'banner\n'
for source in main.c l1.c backgrounds.c music.c rotostuff.c sounds.c allobjs.c; do
  "$c/bin/gcc" -c -O3 -mthumb-interwork "$source" || exit 1
done
"$c/bin/gcc" -marm -mthumb-interwork -o main.elf *.o || exit 1
"$c/bin/objcopy" -O binary main.elf main.gba || exit 1
cat main.gba ee.dat > tvq.gba
rm -f main.gba
rm -f main.o
rm -f main.elf
"$c/tools/gbafix" tvq.gba -tTVQ_Advance -cTVQA -v1 > /dev/null
true # the pause
