# cmake -DBUILD=<build tree> -DPREFIX=<dir> -DWORK=<dir> [-DBOOT=<package-boot-colour>]
#       -P install-and-build.cmake
# Installs the build tree into PREFIX with --strip and checks what landed
# there; then copies each installed starting project into WORK and builds it
# with the installed program, which must find the installed drive C by
# itself. BOOT, when given, checks that each cartridge shows its backdrop, and
# that the archive project without its data file shows red instead.
file(REMOVE_RECURSE ${PREFIX} ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --strip
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} --strip failed: ${status}")
endif()

set(problems)
# Drive C's programs and ARM objects and the starting projects' tools depend
# on the architecture: under lib/, none of it under share/.
set(share ${PREFIX}/lib/vornakit)
if(EXISTS ${PREFIX}/share/vornakit)
  list(APPEND problems "installed under share/: ${PREFIX}/share/vornakit")
endif()
set(programs vornakit vornakit-multisource vornakit-cmd gbafix gbfs padbin gbalz)
set(executables)
foreach(program ${programs})
  list(APPEND executables ${PREFIX}/bin/${program})
endforeach()
# Every installed program has its man page, gzip'd with no name or time in
# the header (-n), and none is left uncompressed.
file(GLOB installed_programs RELATIVE ${PREFIX}/bin ${PREFIX}/bin/*)
foreach(program ${installed_programs})
  set(page ${PREFIX}/share/man/man1/${program}.1)
  if(EXISTS ${page})
    list(APPEND problems "man page not compressed: ${page}")
  endif()
  if(NOT EXISTS ${page}.gz)
    list(APPEND problems "no man page ${page}.gz")
    continue()
  endif()
  file(READ ${page}.gz header LIMIT 8 HEX)
  if(NOT header STREQUAL "1f8b080000000000")
    list(APPEND problems "not gzip -n: ${page}.gz (header ${header})")
  endif()
endforeach()
# What Debian's policy asks of a package: the copyright and a changelog of
# this version, and the checker's overrides beside them.
set(doc ${PREFIX}/share/doc/vornakit)
foreach(file ${doc}/copyright ${doc}/changelog.gz ${PREFIX}/share/lintian/overrides/vornakit)
  if(NOT EXISTS ${file})
    list(APPEND problems "not installed: ${file}")
  endif()
endforeach()
if(EXISTS ${doc}/changelog.gz)
  file(READ ${doc}/changelog.gz header LIMIT 2 HEX)
  if(NOT header STREQUAL "1f8b")
    list(APPEND problems "not gzip'd: ${doc}/changelog.gz")
  endif()
endif()
if(EXISTS ${doc}/copyright)
  file(STRINGS ${doc}/copyright format LIMIT_COUNT 1)
  if(NOT format MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$")
    list(APPEND problems "${doc}/copyright: not in Debian's copyright format: ${format}")
  endif()
endif()
list(APPEND executables ${share}/drive_c/devkitadv/tools/gbafix
  ${share}/new-project/archive/lz/tools/gbfs ${share}/new-project/archive/lz/tools/padbin)
foreach(file ${executables})
  if(NOT EXISTS ${file})
    list(APPEND problems "not installed: ${file}")
  endif()
endforeach()
# Every program installed, drive C's included, whatever its name.
file(GLOB programs LIST_DIRECTORIES false ${PREFIX}/bin/* ${share}/drive_c/devkitadv/bin/*
  ${share}/drive_c/devkitadv/tools/* ${share}/new-project/archive/lz/tools/*)
foreach(file ${programs})
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  # A stripped ELF file has no .symtab section, so no such name in it.
  file(STRINGS ${file} symtab REGEX "^\\.symtab$")
  if(symtab)
    list(APPEND problems "not stripped: ${file}")
  endif()
endforeach()
foreach(file new-project/archive/main.c new-project/archive/ee.dat new-project/archive/lz/backdrop.lz
             new-project/multisource/allobjs.c new-project/multisource/ee.dat)
  if(NOT EXISTS ${share}/${file})
    list(APPEND problems "not installed: ${share}/${file}")
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()

# build(KIND PROGRAM FOLDER): FOLDER becomes a fresh copy of the installed
# project KIND, built there by the installed PROGRAM with no console input.
function(build kind program folder)
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${share}/new-project/${kind}/ DESTINATION ${folder})
  if(ARGN)
    file(REMOVE ${folder}/${ARGN})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=VORNAKIT_DRIVE_C ${PREFIX}/bin/${program}
    WORKING_DIRECTORY ${folder} INPUT_FILE /dev/null
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT EXISTS ${folder}/tvq.gba)
    message(FATAL_ERROR "${program} in ${folder}: status ${status}, no tvq.gba or a failure:\n${output}")
  endif()
endfunction()

function(boot folder colour)
  if(NOT BOOT)
    return()
  endif()
  execute_process(COMMAND ${BOOT} ${folder}/tvq.gba ${colour} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${folder}/tvq.gba does not show BGR555 ${colour}")
  endif()
endfunction()

# The archive project's backdrop is the colour its lz/backdrop.lz was packed
# from; the multi-source one sets the same colour in backgrounds.c.
file(READ ${share}/new-project/archive/assets/backdrop.bin bytes HEX)
string(SUBSTRING ${bytes} 2 2 high)
string(SUBSTRING ${bytes} 0 2 low)
set(backdrop 0x${high}${low})

build(archive vornakit ${WORK}/archive)
boot(${WORK}/archive ${backdrop})
build(multisource vornakit-multisource ${WORK}/multisource)
boot(${WORK}/multisource 0x61c4)
build(archive vornakit ${WORK}/archive-without-data lz/backdrop.lz)
boot(${WORK}/archive-without-data 0x001f)
