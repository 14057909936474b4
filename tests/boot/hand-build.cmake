# Builds the case CASE from the folder SOURCE in FOLDER with drive C's tools
# in KIT, command by command as a project's own make file would (no program of
# ours in between), stamps it with gbafix and boots it with BOOT.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(GLOB files LIST_DIRECTORIES false ${SOURCE}/*)
file(COPY ${files} DESTINATION ${FOLDER})

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${line}")
  endif()
endfunction()

if(CASE STREQUAL handmade)
  # Its own start-up code and linker script: drive C's must stay out.
  run(${KIT}/bin/as -mthumb-interwork -o crt0.o crt0.s)
  run(${KIT}/bin/gcc -c -O2 -mthumb -mthumb-interwork main.c)
  run(${KIT}/bin/gcc -c -O2 -marm -mthumb-interwork fast.iwram.c)
  run(${KIT}/bin/gcc -mthumb-interwork -nostartfiles -Wl,-T,lnkscript -o main.elf crt0.o main.o fast.iwram.o)
elseif(CASE STREQUAL multiboot)
  # The archive build's command lines.
  run(${KIT}/bin/gcc -c -O3 -ffast-math -mthumb -mthumb-interwork main.c)
  run(${KIT}/bin/gcc -marm -mthumb-interwork -o main.elf main.o)
else()
  message(FATAL_ERROR "hand-build.cmake: unknown case: ${CASE}")
endif()
run(${KIT}/bin/objcopy -O binary main.elf main.gba)
run(${KIT}/tools/gbafix main.gba -tTVQ_Advance -cTVQA -v1)

execute_process(COMMAND ${BOOT} ${CASE} ${FOLDER}/main.gba RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the boot test failed for ${FOLDER}/main.gba")
endif()
