cmake_minimum_required(VERSION 3.20)
# Shared by this suite's scripts: build a fixture with drive C's toolchain KIT
# as a project of that era would, run the kit's tools, read nm's output.

# Runs one command line in FOLDER; stops the test when it fails.
function(devkit_run folder)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${line}\n${out}${err}")
  endif()
  set(devkit_output "${out}" PARENT_SCOPE)
endfunction()

# A fresh FOLDER with the SOURCES (and record.h) compiled one by one as thumb
# code, linked with LINK options into main.elf (map in main.map) and turned
# into main.gba.
function(devkit_build folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${CMAKE_CURRENT_LIST_DIR}/fixtures/record.h DESTINATION ${folder})
  set(objects)
  foreach(source ${arg_SOURCES})
    file(COPY ${source} DESTINATION ${folder})
    get_filename_component(name ${source} NAME)
    string(REGEX REPLACE "\\.(c|s|cpp)$" ".o" object ${name})
    devkit_run(${folder} ${KIT}/bin/gcc -c -O2 -Wall -mthumb -mthumb-interwork ${name})
    list(APPEND objects ${object})
  endforeach()
  devkit_run(${folder} ${KIT}/bin/gcc -marm -mthumb-interwork -o main.elf ${objects}
    -Wl,-Map,main.map ${arg_LINK})
  devkit_run(${folder} ${KIT}/bin/objcopy -O binary main.elf main.gba)
endfunction()

# Boots FOLDER/main.gba; the fixture's own checks must pass.
function(devkit_boot folder)
  execute_process(COMMAND ${BOOT} ${folder}/main.gba ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${folder}/main.gba: ${out}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the boot of ${folder}/main.gba failed:\n${err}")
  endif()
endfunction()

# Symbol values of FOLDER/main.elf as nm shows them: sets devkit_sym_<name>
# (hex, lower case) for every symbol, and devkit_symbols to their names.
function(devkit_symbols folder)
  devkit_run(${folder} ${KIT}/bin/nm main.elf)
  string(REPLACE "\n" ";" lines "${devkit_output}")
  set(names)
  foreach(line ${lines})
    if(line MATCHES "^([0-9a-f]+) [A-Za-z] (.+)$")
      set(devkit_sym_${CMAKE_MATCH_2} ${CMAKE_MATCH_1} PARENT_SCOPE)
      list(APPEND names ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(devkit_symbols ${names} PARENT_SCOPE)
endfunction()
