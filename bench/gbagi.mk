# GBAGI's make.bat as a Makefile: the same tools and lines through drive C,
# rebuilding only what an edit touches: the reference for an incremental
# rebuild (bench/cache.sh).   make -f gbagi.mk KIT=<drive_c>/devkitadv
KIT ?= /usr/lib/vornakit/drive_c/devkitadv
O3 := extra/splashdata extra/splashlogodata main agimain gamedata input keyboard invobj logic \
  picture screen status variables views system commands cmdagi cmdtest errmsg menu wingui parse \
  saverestore interrupts
OBJECTS := crt0.o $(O3:=.o) text.o

gbagi.bin: gbagi.elf
	$(KIT)/bin/objcopy -O binary $< $@

gbagi.elf: $(OBJECTS)
	$(KIT)/bin/gcc -nostartfiles -Wl,-Tlnkscript -mthumb -mthumb-interwork -o $@ crt0.o \
	  extra/splashdata.o extra/splashlogodata.o main.o interrupts.o agimain.o gamedata.o input.o \
	  keyboard.o invobj.o logic.o picture.o screen.o status.o variables.o views.o system.o \
	  commands.o cmdagi.o cmdtest.o errmsg.o text.o menu.o parse.o saverestore.o wingui.o

crt0.o: crt0.s
	$(KIT)/bin/as -mthumb-interwork -o $@ $<

text.o: text.c $(wildcard *.h)
	$(KIT)/bin/gcc -c -O2 -mthumb -mthumb-interwork -o $@ $<

%.o: %.c $(wildcard *.h)
	$(KIT)/bin/gcc -c -O3 -mthumb -mthumb-interwork -o $@ $<
