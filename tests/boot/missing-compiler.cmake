# Drive C's wrappers run the cross tools by the full paths our build found,
# listed in KIT/lib/toolchain. A copy of the wrappers whose list names tools
# that are gone (uninstalled since) must say in one line which packages to
# install, and fail; so must one with no list at all.
file(REMOVE_RECURSE ${FOLDER})
foreach(case gone no-list)
  set(kit ${FOLDER}/${case})
  file(MAKE_DIRECTORY ${kit}/bin ${kit}/lib)
  if(case STREQUAL gone)
    file(WRITE ${kit}/lib/toolchain
      "gcc ${FOLDER}/uninstalled/arm-none-eabi-gcc\nobjcopy ${FOLDER}/uninstalled/arm-none-eabi-objcopy\n")
  endif()
  foreach(tool gcc objcopy)
    file(COPY ${KIT}/bin/${tool} DESTINATION ${kit}/bin)
    execute_process(COMMAND ${kit}/bin/${tool} --version
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(status EQUAL 0)
      message(FATAL_ERROR "${case}: ${tool} succeeded without a cross toolchain")
    endif()
    if(NOT err MATCHES "^${tool}: [^\n]*apt-get install gcc-arm-none-eabi libnewlib-arm-none-eabi\n$")
      message(FATAL_ERROR "${case}: ${tool}: expected one line naming the packages, got: [${err}]")
    endif()
    if(NOT out STREQUAL "")
      message(FATAL_ERROR "${case}: ${tool}: printed on standard output: [${out}]")
    endif()
  endforeach()
endforeach()

# A list that is there but cannot be read is no missing package: the tools
# say which file failed and why.
set(kit ${FOLDER}/unreadable-list)
file(MAKE_DIRECTORY ${kit}/bin ${kit}/lib/toolchain)
foreach(tool gcc objcopy make)
  file(COPY ${KIT}/bin/${tool} DESTINATION ${kit}/bin)
  execute_process(COMMAND ${kit}/bin/${tool} --version
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "unreadable-list: ${tool} succeeded without its list")
  endif()
  if(NOT err MATCHES "^${tool}: cannot read [^\n]*/unreadable-list/(bin/\\.\\./)?lib/toolchain: Is a directory\n$")
    message(FATAL_ERROR "unreadable-list: ${tool}: expected the list, as named, and why, got: [${err}]")
  endif()
endforeach()
