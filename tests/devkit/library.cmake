cmake_minimum_required(VERSION 3.20)
# strcmpi and the GBFS reader, linked by default: the fixture is linked with
# no library option, two archives appended (PYTHON gbfs_append.py), booted.
include(${CMAKE_CURRENT_LIST_DIR}/devkit.cmake)
devkit_build(${FOLDER} SOURCES ${FIXTURES}/library.c)
devkit_run(${FOLDER} ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/gbfs_append.py main.gba)
devkit_boot(${FOLDER} 300)
