# Builds the demo DEMO twice, in FOLDER/one and FOLDER/second-build (different
# paths), and requires byte-identical cartridges.
include(${CMAKE_CURRENT_LIST_DIR}/demo-build.cmake)
demo_build(${FOLDER}/one)
demo_build(${FOLDER}/second-build)
expect_same_bytes(${FOLDER}/one/tvq.gba ${FOLDER}/second-build/tvq.gba
  "two builds gave different cartridges")
