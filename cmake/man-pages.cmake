# Section 1 man pages, plain roff in man/. They land in build/share/man/man1
# (so `man ./build/share/man/man1/vornakit.1` works in the build tree) and
# are installed with the programs, gzip'd as Debian's policy asks.
set(VORNAKIT_MAN_DIR ${PROJECT_BINARY_DIR}/share/man/man1)
file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(VORNAKIT_MAN_PAGES)
foreach(page ${pages})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${VORNAKIT_MAN_DIR}/${name} @ONLY)
  list(APPEND VORNAKIT_MAN_PAGES ${VORNAKIT_MAN_DIR}/${name})
endforeach()

# -n keeps the name and time out of the header: the same page, the same bytes.
find_program(VORNAKIT_GZIP gzip)
if(NOT VORNAKIT_GZIP)
  message(STATUS "gzip not found: the man pages are installed uncompressed")
  install(FILES ${VORNAKIT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  return()
endif()
set(packed_pages)
foreach(page ${VORNAKIT_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(packed ${PROJECT_BINARY_DIR}/man-gz/man1/${name})
  add_custom_command(OUTPUT ${packed}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${packed}
    COMMAND ${VORNAKIT_GZIP} -9nf ${packed}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND packed_pages ${packed}.gz)
endforeach()
add_custom_target(vornakit_man_pages ALL DEPENDS ${packed_pages})
install(FILES ${packed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
