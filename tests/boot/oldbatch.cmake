# The old-era demo DEMO (demo/oldbatch), copied fresh to FOLDER and built by
# its own MAKE.BAT through CMD (vornakit-cmd) with drive C beside it and no
# console input; the cartridge is booted by BOOT (vornakit-record-boot).
file(REMOVE_RECURSE ${FOLDER})
file(COPY ${DEMO}/ DESTINATION ${FOLDER})

# What makes it a project of that era must stay so: upper-case names the
# batch file and sources spell otherwise, a backslash include, CRLF lines.
file(READ ${FOLDER}/MAIN.C main)
file(READ ${FOLDER}/MAKE.BAT script HEX)
if(EXISTS ${FOLDER}/main.c OR NOT EXISTS ${FOLDER}/EXTRA/SPLASH.C
   OR NOT main MATCHES "#include \"extra\\\\splash.c\"" OR NOT main MATCHES "#include \"TYPES.H\""
   OR NOT script MATCHES "0d0a")
  message(FATAL_ERROR "${DEMO} is no longer kept as a game of that era would be")
endif()

unset(ENV{VORNAKIT_DRIVE_C})
set(ENV{NO_COLOR} 1)
execute_process(COMMAND ${CMD} make.bat WORKING_DIRECTORY ${FOLDER} INPUT_FILE /dev/null
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message(STATUS "${out}${err}")
if(NOT status EQUAL 0 OR NOT out MATCHES "Done: garden.gba")
  message(FATAL_ERROR "MAKE.BAT failed (status ${status}) in ${FOLDER}")
endif()
foreach(gone garden.elf main.o)
  if(EXISTS ${FOLDER}/${gone})
    message(FATAL_ERROR "MAKE.BAT left ${gone} behind")
  endif()
endforeach()

# The splash's checksum plus 30 counted V-blanks; band 4's colour at the centre.
execute_process(COMMAND ${BOOT} ${FOLDER}/garden.gba 0x372b4e 0x239f RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the boot test failed for ${FOLDER}/garden.gba")
endif()
