# The multi-source build as a Makefile: the reference for an incremental
# rebuild. Same tools, same options, same cartridge as vornakit-multisource.
#   make -f multisource.mk C=<drive_c>        in the project folder
C ?= /usr/lib/vornakit/drive_c
KIT := $(C)/devkitadv
SOURCES := main.c l1.c backgrounds.c music.c rotostuff.c sounds.c allobjs.c
OBJECTS := $(SOURCES:.c=.o)

tvq.gba: main.gba ee.dat
	cat main.gba ee.dat > $@
	$(KIT)/tools/gbafix $@ -tTVQ_Advance -cTVQA -v1 > /dev/null

main.gba: main.elf
	$(KIT)/bin/objcopy -O binary $< $@

main.elf: $(OBJECTS)
	$(KIT)/bin/gcc -marm -mthumb-interwork -o $@ $(sort $(OBJECTS))

%.o: %.c $(wildcard *.h)
	$(KIT)/bin/gcc -c -O3 -mthumb-interwork $<
