# The archive build as a Makefile: the reference for an incremental rebuild.
# Same tools, same options, same cartridge as vornakit.
#   make -f archive.mk C=<drive_c>        in the project folder
C ?= /usr/lib/vornakit/drive_c
KIT := $(C)/devkitadv

tvq.gba: main.gba tvqgba.gbfs ee.dat
	cat main.gba tvqgba.gbfs > main2.gba
	cat main2.gba ee.dat > $@
	$(KIT)/tools/gbafix $@ -tTVQ_Advance -cTVQA -v1 > /dev/null

tvqgba.gbfs: $(wildcard lz/*.lz)
	lz/tools/gbfs $@ $^

main.gba: main.elf
	$(KIT)/bin/objcopy -O binary $< $@
	lz/tools/padbin 256 $@

main.elf: main.o
	$(KIT)/bin/gcc -marm -mthumb-interwork -o $@ $<

main.o: main.c
	$(KIT)/bin/gcc  -c -O3 -ffast-math -mthumb -mthumb-interwork main.c
