# Included by CMakeLists.txt: lib/keeploops.so, the plugin that keeps a
# game's empty delay loops with the old compiler's timing (host/delays.c adds
# it to every gcc line when it is there). Built against the cross compiler's
# own plugin headers; without them drive C's gcc falls back to flags.
target_sources(vornakit_devkit_wrapper PRIVATE host/delays.c)
execute_process(COMMAND ${VORNAKIT_ARM_GCC} -print-file-name=plugin
  OUTPUT_VARIABLE plugin_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
include(CheckIncludeFileCXX)
check_include_file_cxx(gmp.h VORNAKIT_HAVE_GMP_H)
if(NOT EXISTS ${plugin_dir}/include/gcc-plugin.h)
  vornakit_skip("the delay loop plugin on drive C"
    "the cross compiler has no plugin headers (${plugin_dir}/include)")
elseif(NOT VORNAKIT_HAVE_GMP_H)
  vornakit_skip("the delay loop plugin on drive C"
    "gmp.h not found, which the plugin headers need (apt-get install libgmp-dev)")
else()
  # By hand, as the names library: it is loaded into Debian's compiler, so
  # none of our build's flags (a sanitizer's above all) may reach it.
  set(plugin_source ${CMAKE_CURRENT_SOURCE_DIR}/host/plugin/keeploops.cc)
  add_custom_command(OUTPUT ${kit}/lib/keeploops.so
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kit}/lib
    COMMAND ${CMAKE_CXX_COMPILER} -shared -fPIC -fno-rtti -O2 -Wall -Wextra -Wno-unused-parameter
      -I${plugin_dir}/include -o ${kit}/lib/keeploops.so ${plugin_source}
    DEPENDS ${plugin_source}
    VERBATIM)
  list(APPEND outputs ${kit}/lib/keeploops.so)
endif()
