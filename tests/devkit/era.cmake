cmake_minimum_required(VERSION 3.20)
# A project of the DevKit Advance era, built with its own lines against drive
# C's toolchain KIT, the way it was built with the old kit: CASE names which.
# Each result is booted and checks itself (what the game computes); FOLDER is
# made afresh. ERA: the fixtures (fixtures/era), PYTHON for the EABI-0 case.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(GLOB sources ${ERA}/*)
file(COPY ${sources} DESTINATION ${FOLDER})
file(COPY ${ERA}/../record.h DESTINATION ${FOLDER}/..)
set(gcc ${KIT}/bin/gcc)
set(thumb -O2 -Wall -mthumb -mthumb-interwork)

function(fail what)
  message(FATAL_ERROR "${CASE}: ${what}")
endfunction()

# Compiles each source as the old projects did: thumb, interworking.
function(compile)
  foreach(source ${ARGN})
    devkit_run(${FOLDER} ${gcc} -c ${thumb} ${source})
  endforeach()
endfunction()

# Boots ROM; the fixture's own checks must pass.
function(boot_rom rom)
  execute_process(COMMAND ${BOOT} ${FOLDER}/${rom}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${FOLDER}/${rom}: ${out}")
  if(NOT status EQUAL 0)
    fail("the boot of ${rom} failed:\n${err}")
  endif()
endfunction()

# objcopy, then boot; ELF defaults to main.elf.
function(boot)
  set(elf main.elf)
  if(ARGN)
    set(elf ${ARGN})
  endif()
  string(REPLACE ".elf" ".gba" rom ${elf})
  devkit_run(${FOLDER} ${KIT}/bin/objcopy -O binary ${elf} ${rom})
  boot_rom(${rom})
endfunction()

# The project's own start-up code and script of that era.
set(own_link -marm -mthumb-interwork -nostartfiles -Wl,-T,lnkscript crt0.o)
set(old_libgcc ${KIT}/lib/gcc-lib/arm-agb-elf/3.0.2/interwork)
set(old_libc ${KIT}/arm-agb-elf/lib/interwork)

if(CASE STREQUAL "heap_eheap")
  devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
  compile(heap.c)
  devkit_run(${FOLDER} ${gcc} ${own_link} heap.o -o main.elf)
  boot()
  # And with our start-up code and script, as before.
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork heap.o -o ours.elf)
  boot(ours.elf)
elseif(CASE STREQUAL "heap_end")
  # A script that names only end, in IWRAM after .bss.
  file(READ ${FOLDER}/lnkscript script)
  string(REGEX REPLACE "__eheap_(start|end) = [^;]*;" "" script "${script}")
  file(WRITE ${FOLDER}/lnkscript "${script}")
  devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
  compile(heap.c)
  devkit_run(${FOLDER} ${gcc} ${own_link} heap.o -o main.elf)
  devkit_symbols(${FOLDER})
  if(DEFINED devkit_sym___eheap_start OR NOT devkit_sym_end MATCHES "^03")
    fail("the script still names __eheap_start, or end is not in IWRAM")
  endif()
  boot()
elseif(CASE STREQUAL "unwind")
  devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
  compile(divide.c)
  devkit_run(${FOLDER} ${gcc} ${own_link} divide.o -o main.elf -Wl,-Map,main.map)
  boot()
  # A script that places the unwind tables itself keeps them where it says.
  file(READ ${FOLDER}/lnkscript script)
  string(REPLACE "*(.rodata.*)" "*(.rodata.*) *(.ARM.exidx*)" script "${script}")
  file(WRITE ${FOLDER}/lnkscript "${script}")
  devkit_run(${FOLDER} ${gcc} ${own_link} divide.o -o placed.elf -Wl,-Map,placed.map)
  file(STRINGS ${FOLDER}/placed.map kept REGEX "^ \\.ARM\\.exidx +0x080")
  if(NOT kept)
    fail("the tables the project's script places are not in its .text (placed.map)")
  endif()
  boot(placed.elf)
elseif(CASE STREQUAL "common")
  compile(common_set.c common_main.c)
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o main.elf common_set.o common_main.o)
  boot()
  # The project's own -fno-common still wins.
  devkit_run(${FOLDER} ${gcc} -c ${thumb} -fno-common common_set.c -o fixed.o)
  devkit_run(${FOLDER} ${KIT}/bin/nm fixed.o)
  if(NOT devkit_output MATCHES "[0-9a-f]+ B shared_score")
    fail("-fno-common did not make shared_score a definition:\n${devkit_output}")
  endif()
elseif(CASE STREQUAL "interwork_as" OR CASE STREQUAL "interwork_gcc")
  if(CASE STREQUAL "interwork_as")
    devkit_run(${FOLDER} ${KIT}/bin/as -mthumb-interwork arm.s -o arm.o)
  else()
    devkit_run(${FOLDER} ${gcc} -c -mthumb-interwork arm.s)
  endif()
  compile(interwork.c)
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o main.elf interwork.o arm.o)
  boot()
  # A line that makes no object is as Debian's as answers it.
  devkit_run(${FOLDER} ${KIT}/bin/as --version)
  # Labels with a type come out as Debian's as makes them for the ARM7TDMI,
  # byte for byte.
  file(STRINGS ${KIT}/lib/toolchain debian_as REGEX "^as ")
  string(REGEX REPLACE "^as " "" debian_as "${debian_as}")
  devkit_run(${FOLDER} ${KIT}/bin/as typed.s -o typed.o)
  devkit_run(${FOLDER} ${debian_as} -mcpu=arm7tdmi typed.s -o typed-debian.o)
  file(SHA256 ${FOLDER}/typed.o ours)
  file(SHA256 ${FOLDER}/typed-debian.o theirs)
  if(NOT ours STREQUAL theirs)
    fail("our as changed an object whose labels are typed (typed.o, typed-debian.o)")
  endif()
elseif(CASE STREQUAL "thumb_literal")
  # A Thumb game in assembly built by its own lines: as run directly, and gcc
  # assembling it (alone and with -Wa, options). Each must hold no 32-bit
  # Thumb instruction and boot.
  devkit_run(${FOLDER} ${KIT}/bin/as -mthumb-interwork crt0.s -o crt0.o)
  # object | the line that makes it
  set(ways
    "as.o|${KIT}/bin/as thumbgame.s -o as.o"
    "as_interwork.o|${KIT}/bin/as -mthumb-interwork thumbgame.s -o as_interwork.o"
    "gcc.o|${gcc} -c thumbgame.s -o gcc.o"
    "gcc_wa.o|${gcc} -c -mthumb-interwork -Wa,-mthumb-interwork thumbgame.s -o gcc_wa.o")
  foreach(way ${ways})
    string(REPLACE "|" ";" fields "${way}")
    list(GET fields 0 object)
    list(GET fields 1 line)
    string(REPLACE " " ";" line "${line}")
    devkit_run(${FOLDER} ${line})
    devkit_run(${FOLDER} ${KIT}/bin/objdump -d ${object})
    if(devkit_output MATCHES "\\.w\t|\tmovw|\tmovt")
      fail("${object} holds Thumb-2 instructions:\n${devkit_output}")
    endif()
    string(REPLACE ".o" ".elf" elf ${object})
    devkit_run(${FOLDER} ${KIT}/bin/ld -T lnkscript -o ${elf} crt0.o ${object})
    boot(${elf})
  endforeach()
  # A project that names its architecture gets it: Thumb-2 where it asks.
  devkit_run(${FOLDER} ${KIT}/bin/as -march=armv6t2 thumbgame.s -o v6t2.o)
  devkit_run(${FOLDER} ${KIT}/bin/objdump -d v6t2.o)
  if(NOT devkit_output MATCHES "mov\\.w")
    fail("as -march=armv6t2 did not assemble for that architecture:\n${devkit_output}")
  endif()
elseif(CASE STREQUAL "old_crt0")
  # The project's own start-up code of that era, -nostartfiles and no script:
  # drive C's layout gives it every symbol it takes from the old script.
  devkit_run(${FOLDER} ${KIT}/bin/as -mthumb-interwork oldcrt0.s -o oldcrt0.o)
  compile(oldcrt.c)
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -nostartfiles -o main.elf oldcrt0.o oldcrt.o)
  boot()
elseif(CASE STREQUAL "crtbegin_old_folders")
  # A makefile that links crtbegin.o and crtend.o from the old compiler's
  # folders, with its own start-up code and a script that places what they
  # bring, as the scripts of such makefiles did.
  file(READ ${FOLDER}/lnkscript script)
  string(REPLACE "*(.glue_7t) *(.glue_7)" "*(.glue_7t) *(.glue_7) KEEP(*(.init)) KEEP(*(.fini)) KEEP(*(.eh_frame))"
    script "${script}")
  file(WRITE ${FOLDER}/lnkscript "${script}")
  devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
  compile(divide.c)
  foreach(folder ${old_libgcc} ${KIT}/lib/gcc-lib/arm-agb-elf/3.0.2)
    devkit_run(${FOLDER} ${KIT}/bin/ld -T lnkscript -o main.elf crt0.o ${folder}/crtbegin.o divide.o
      ${folder}/crtend.o -L${folder} -L${old_libc} -lgcc -lc)
    boot()
  endforeach()
elseif(CASE STREQUAL "gnu89")
  # The old dialect at every level: gnu89_inline.c without -mthumb-interwork.
  foreach(level -O0 -O2)
    devkit_run(${FOLDER} ${gcc} -c ${level} -Wall -mthumb gnu89_inline.c)
    foreach(source gnu89_quad.c gnu89_main.c)
      devkit_run(${FOLDER} ${gcc} -c ${level} -Wall -mthumb -mthumb-interwork ${source})
    endforeach()
    devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o main.elf gnu89_main.o gnu89_inline.o
      gnu89_quad.o)
    boot()
  endforeach()
  # The project's own choices win: -std= of C99 or later, its own inline
  # option. Then C99's inline: triple has no external copy.
  foreach(choice -std=gnu99 -std=c11 -fno-gnu89-inline)
    devkit_run(${FOLDER} ${gcc} -c -O0 -mthumb ${choice} gnu89_inline.c -o chosen.o)
    devkit_run(${FOLDER} ${KIT}/bin/nm chosen.o)
    if(devkit_output MATCHES " T triple")
      fail("${choice}: plain inline still made an external triple:\n${devkit_output}")
    endif()
  endforeach()
  devkit_run(${FOLDER} ${gcc} -E -dM -std=gnu99 gnu89_main.c)
  if(NOT devkit_output MATCHES "#define __STDC_VERSION__ 199901L")
    fail("-std=gnu99 lost __STDC_VERSION__")
  endif()
  # C++ is not C: none of C's dialect options reach it, so it says nothing.
  file(WRITE ${FOLDER}/plain.cpp "inline int twice(int x) { return 2 * x; }\nint use() { return twice(2); }\n")
  execute_process(COMMAND ${gcc} -c -O2 -mthumb plain.cpp WORKING_DIRECTORY ${FOLDER}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("a C++ compile failed or spoke (${status}):\n${err}")
  endif()
elseif(CASE STREQUAL "old_libc")
  # The old C library's surface with drive C's defaults: the game's own
  # functions under today's names link, and the old names are declared and
  # work.
  set(strict -Werror=implicit-function-declaration)
  foreach(source oldlibc_own.c oldlibc_calls.c)
    devkit_run(${FOLDER} ${gcc} -c ${thumb} ${strict} ${source})
  endforeach()
  # Nor does the compiler take the game's llabs or stpcpy for its own.
  execute_process(COMMAND ${gcc} -c ${thumb} oldlibc_own.c WORKING_DIRECTORY ${FOLDER}
    ERROR_VARIABLE err)
  if(err MATCHES "built-in")
    fail("the game's own functions clash with the compiler's:\n${err}")
  endif()
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o main.elf oldlibc_calls.o oldlibc_own.o -lm)
  boot()
  # Each name on its own: declared (1) or not (0), through every header.
  set(headers ctype.h math.h stdio.h stdlib.h string.h strings.h sys/types.h sys/select.h time.h
    unistd.h)
  set(probe "")
  foreach(header ${headers})
    string(APPEND probe "#include <${header}>\n")
  endforeach()
  file(WRITE ${FOLDER}/probe.c "${probe}void *probe(void) { return (void *)&NAME; }\n")
  set(names)
  foreach(name random srandom initstate setstate itoa utoa llabs atoll lldiv stpcpy stpncpy fls
      dprintf vdprintf select pselect fmemopen sync usleep truncate daemon symlink readlink chroot
      fchdir ftruncate gethostname)
    list(APPEND names "${name}|0")
  endforeach()
  foreach(name ecvt fcvt gcvt ecvtf fcvtf ecvtbuf fcvtbuf dtoa mempcpy asprintf vasprintf fcloseall
      cabs cabsf matherr sincos sincosf _tolower _toupper strptime swab cuserid)
    list(APPEND names "${name}|1")
  endforeach()
  foreach(entry ${names})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 declared)
    execute_process(COMMAND ${gcc} -c -mthumb ${strict} -DNAME=${name} probe.c -o probe.o
      WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status ERROR_VARIABLE err)
    if(declared AND NOT status EQUAL 0)
      fail("${name} is not declared:\n${err}")
    elseif(NOT declared AND status EQUAL 0)
      fail("${name} is declared, as the old kit's C library did not")
    endif()
  endforeach()
  # A project's own choice gets today's headers.
  foreach(choice -std=gnu99 -std=gnu11 -D_GNU_SOURCE -D_DEFAULT_SOURCE -D_BSD_SOURCE)
    devkit_run(${FOLDER} ${gcc} -c ${thumb} ${strict} ${choice} oldlibc_today.c)
  endforeach()
elseif(CASE STREQUAL "stdcxx")
  # A 2002 makefile links an assembly game with -lstdc++. Without Debian's
  # C++ library the link fails and names the package; with it, it links.
  devkit_run(${FOLDER} ${KIT}/bin/as crt0.s -o crt0.o)
  devkit_run(${FOLDER} ${KIT}/bin/as thumbgame.s -o game.o)
  execute_process(COMMAND ${KIT}/bin/gcc -print-file-name=libstdc++.a OUTPUT_VARIABLE library
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(installed 0)
  if(library MATCHES "/")
    set(installed 1)
  endif()
  # name | the link line | 1 when it asks for the C++ library
  set(links
    "gcc|${gcc} -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o game.o -lstdc++|1"
    "gcc_l_apart|${gcc} -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o game.o -l stdc++|1"
    "gcc_Wl|${gcc} -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o game.o -Wl,-lsupc++|1"
    "g++|${KIT}/bin/g++ -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o game.o|1"
    "ld|${KIT}/bin/ld -T lnkscript -o main.elf crt0.o game.o -lstdc++|1"
    "other|${gcc} -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o game.o -lnosuchlibrary|0")
  foreach(entry ${links})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 line)
    list(GET fields 2 asks)
    string(REPLACE " " ";" line "${line}")
    execute_process(COMMAND ${line} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status
      ERROR_VARIABLE err)
    if(asks AND NOT installed)
      if(status EQUAL 0 OR NOT err MATCHES "apt-get install libstdc\\+\\+-arm-none-eabi-newlib")
        fail("${name}: a link without the C++ library (${status}) did not name its package:\n${err}")
      endif()
    elseif(asks)
      if(NOT status EQUAL 0)
        fail("${name}: the link failed with the C++ library installed:\n${err}")
      endif()
      boot()
    elseif(status EQUAL 0 OR err MATCHES "libstdc")
      fail("${name}: a link failing for another reason (${status}) spoke of the C++ library:\n${err}")
    endif()
  endforeach()
elseif(CASE STREQUAL "nostartfiles" OR CASE STREQUAL "nostdlib")
  # The kit's start-up object named by the project, no script.
  compile(layout.c)
  if(CASE STREQUAL "nostartfiles")
    devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -nostartfiles -o main.elf
      ${KIT}/arm-agb-elf/lib/crt0.o layout.o)
  else()
    devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -nostdlib -o main.elf
      ${old_libc}/crt0.o layout.o -lgcc)
  endif()
  devkit_symbols(${FOLDER})
  if(NOT devkit_sym___text_start STREQUAL "08000000" OR NOT DEFINED devkit_sym___rom_end)
    fail("main.elf is not laid out by drive C's script")
  endif()
  boot()
elseif(CASE STREQUAL "ld_old_folders")
  # A makefile of that era: the kit's long names, its own start-up code and
  # script, ld run directly with the old folders, gbafix from bin/.
  devkit_run(${FOLDER} ${KIT}/arm-agb-elf/bin/as crt0.s -o crt0.o)
  foreach(source divide.c common_set.c)
    devkit_run(${FOLDER} ${KIT}/bin/arm-agb-elf-gcc -c ${thumb} ${source})
  endforeach()
  devkit_run(${FOLDER} ${KIT}/bin/arm-agb-elf-ld -T lnkscript -o main.elf crt0.o divide.o
    common_set.o -L${old_libgcc} -L${old_libc} -lgcc -lc)
  devkit_run(${FOLDER} ${KIT}/bin/arm-agb-elf-objcopy -O binary main.elf main.gba)
  devkit_run(${FOLDER} ${KIT}/bin/gbafix main.gba -tOLDKIT)
  execute_process(COMMAND ${BOOT} --logo ${FOLDER}/main.gba RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("bin/gbafix did not stamp the header")
  endif()
  boot()
elseif(CASE STREQUAL "makefile")
  # The same, run by drive C's make with the kit's folder on its command line.
  devkit_run(${FOLDER} ${KIT}/bin/make DEVKIT=${KIT})
  execute_process(COMMAND ${BOOT} --logo ${FOLDER}/game.gba RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("the makefile's gbafix did not stamp the header")
  endif()
  boot_rom(game.gba)
elseif(CASE STREQUAL "ld_default")
  # ld without a script of the project's: the GBA layout, as the old ld had
  # it built in.
  compile(layout.c)
  devkit_run(${FOLDER} ${KIT}/bin/ld -o main.elf ${KIT}/arm-agb-elf/lib/crt0.o layout.o
    -L${KIT}/arm-agb-elf/lib -L${KIT}/lib/gcc-lib/arm-agb-elf/3.0.2 -lc -lgcc)
  devkit_symbols(${FOLDER})
  if(NOT devkit_sym___text_start STREQUAL "08000000" OR NOT DEFINED devkit_sym___rom_end)
    fail("main.elf is not laid out by drive C's script")
  endif()
  boot()
elseif(CASE STREQUAL "eabi0")
  compile(old.c old_main.c)
  devkit_run(${FOLDER} ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/eabi0.py old.o)
  devkit_run(${FOLDER} ${KIT}/bin/ar rcs libold.a old.o)
  # The old object first, as a project's own crtbegin.o would be.
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o main.elf old.o old_main.o)
  boot()
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -o archive.elf old_main.o -L. -lold)
  boot(archive.elf)
elseif(CASE STREQUAL "specs" OR CASE STREQUAL "specs_mb")
  compile(layout.c)
  set(specs gba.specs)
  set(start 08000000)
  if(CASE STREQUAL "specs_mb")
    set(specs gba_mb.specs)
    set(start 02000000)
  endif()
  devkit_run(${FOLDER} ${gcc} -marm -mthumb-interwork -specs=${specs} -o main.elf layout.o)
  devkit_symbols(${FOLDER})
  if(NOT devkit_sym___text_start STREQUAL start)
    fail("-specs=${specs}: the program starts at ${devkit_sym___text_start}, not ${start}")
  endif()
  boot()
else()
  fail("no such case")
endif()
