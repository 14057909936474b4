# Included by CMakeLists.txt: lib/keeploops.so, the plugin that keeps a
# game's empty delay loops with the old compiler's timing (host/delays.c adds
# it to every gcc line when it is there), and lib/oldabi.so, the old struct
# layout (host/abi.c adds it to the old kit's compiles). Built against the
# cross compiler's own plugin headers; without them drive C's gcc falls back
# to flags for the loops and keeps today's struct layout.
# old_abi_plugin: the layout plugin our own C objects are compiled with, as
# games are (empty without it).
target_sources(vornakit_devkit_wrapper PRIVATE host/delays.c host/abi.c)
set(old_abi_plugin)
execute_process(COMMAND ${VORNAKIT_ARM_GCC} -print-file-name=plugin
  OUTPUT_VARIABLE plugin_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
include(CheckIncludeFileCXX)
check_include_file_cxx(gmp.h VORNAKIT_HAVE_GMP_H)
if(NOT EXISTS ${plugin_dir}/include/gcc-plugin.h)
  vornakit_skip("the delay loop and struct layout plugins on drive C"
    "the cross compiler has no plugin headers (${plugin_dir}/include)")
elseif(NOT VORNAKIT_HAVE_GMP_H)
  vornakit_skip("the delay loop and struct layout plugins on drive C"
    "gmp.h not found, which the plugin headers need (apt-get install libgmp-dev)")
else()
  # By hand, as the names library: it is loaded into Debian's compiler, so
  # none of our build's flags (a sanitizer's above all) may reach it.
  foreach(plugin keeploops oldabi)
    set(plugin_source ${CMAKE_CURRENT_SOURCE_DIR}/host/plugin/${plugin}.cc)
    add_custom_command(OUTPUT ${kit}/lib/${plugin}.so
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kit}/lib
      COMMAND ${CMAKE_CXX_COMPILER} -shared -fPIC -fno-rtti -O2 -Wall -Wextra -Wno-unused-parameter
        -I${plugin_dir}/include -o ${kit}/lib/${plugin}.so ${plugin_source}
      DEPENDS ${plugin_source}
      VERBATIM)
    list(APPEND outputs ${kit}/lib/${plugin}.so)
  endforeach()
  set(old_abi_plugin ${kit}/lib/oldabi.so)
endif()
