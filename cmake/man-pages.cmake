# Section 1 man pages, plain roff in man/. They land in build/share/man/man1
# (so `man ./build/share/man/man1/vornakit.1` works in the build tree) and
# are installed with the programs.
set(VORNAKIT_MAN_DIR ${PROJECT_BINARY_DIR}/share/man/man1)
file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(VORNAKIT_MAN_PAGES)
foreach(page ${pages})
  get_filename_component(name ${page} NAME)
  configure_file(${page} ${VORNAKIT_MAN_DIR}/${name} @ONLY)
  list(APPEND VORNAKIT_MAN_PAGES ${VORNAKIT_MAN_DIR}/${name})
endforeach()
install(FILES ${VORNAKIT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
