# With no arm-none-eabi-* on PATH, the wrappers of KIT must say in one line
# which packages to install and fail.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(tool gcc objcopy)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=${FOLDER} ${KIT}/bin/${tool} --version
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${tool} succeeded without a cross toolchain")
  endif()
  if(NOT err MATCHES "^${tool}: [^\n]*apt-get install gcc-arm-none-eabi libnewlib-arm-none-eabi\n$")
    message(FATAL_ERROR "${tool}: expected one line naming the packages, got: [${err}]")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${tool}: printed on standard output: [${out}]")
  endif()
endforeach()
