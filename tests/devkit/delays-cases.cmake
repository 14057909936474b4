# Included by CMakeLists.txt: the delay loops of the era timed in libmgba
# (delays.cmake), against the old kit's cycles a pass in hundredths.
# form | level | mode | count | same file | other file | more options
set(delay_cases
  "1|-O1|thumb|30000|1700|1700|" "1|-O2|thumb|30000|68|68|" "1|-O3|thumb|30000|68|68|"
  "2|-O1|thumb|30000|1700|1700|" "2|-O2|thumb|30000|68|68|" "2|-O3|thumb|30000|68|68|"
  "3|-O1|thumb|30000|1700|1700|" "3|-O2|thumb|30000|1700|1700|" "3|-O3|thumb|30000|425|1700|"
  "4|-O1|thumb|30000|1700|1700|" "4|-O2|thumb|30000|1700|1700|" "4|-O3|thumb|30000|68|1700|"
  "5|-O1|thumb|30000|3700|3700|" "5|-O2|thumb|30000|5100|5100|" "5|-O3|thumb|30000|5100|5100|"
  "1|-O1|arm|30000|3200|3200|" "1|-O2|arm|30000|2600|2600|" "1|-O3|arm|30000|2600|2600|"
  "2|-O1|arm|30000|3800|3800|" "2|-O2|arm|30000|3200|3200|" "2|-O3|arm|30000|3200|3200|"
  "3|-O1|arm|30000|3800|3800|" "3|-O2|arm|30000|3800|3800|" "3|-O3|arm|30000|3800|3800|"
  "4|-O1|arm|30000|3800|3800|" "4|-O2|arm|30000|3200|3200|" "4|-O3|arm|30000|3200|3200|"
  "5|-O1|arm|30000|6100|6100|" "5|-O2|arm|30000|6100|6100|" "5|-O3|arm|30000|6100|6100|"
  # -O0: GCC's own code, untimed.
  "1|-O0|thumb|30000|-|-|" "2|-O0|thumb|30000|-|-|" "3|-O0|thumb|30000|-|-|"
  "4|-O0|thumb|30000|-|-|" "5|-O0|thumb|30000|-|-|" "1|-O0|arm|30000|-|-|"
  "2|-O0|arm|30000|-|-|" "3|-O0|arm|30000|-|-|" "4|-O0|arm|30000|-|-|" "5|-O0|arm|30000|-|-|"
  # The old -O2 Thumb step: 17 cycles every k passes; a constant count
  # under 50 deleted there and only there.
  "2|-O2|thumb|49|0|0|" "2|-O2|thumb|50|68|68|" "2|-O3|thumb|49|0|0|" "2|-O1|thumb|49|1700|1700|"
  "2|-O2|arm|49|3200|3200|" "2|-O2|thumb|256|53|53|" "2|-O2|thumb|1024|53|53|"
  "2|-O2|thumb|255|113|113|" "2|-O2|thumb|65535|113|113|" "2|-O2|thumb|29999|425|425|"
  "2|-O2|thumb|100|68|68|" "1|-O2|thumb|100000|68|68|"
  # Unrolling keeps its hands off the loops, and they end.
  "1|-O2|thumb|30000|68|68|-funroll-loops" "1|-O3|arm|30000|2600|2600|-funroll-loops"
  "1|-O1|thumb|30000|1700|1700|--param=max-unroll-times=25|-funroll-loops")
foreach(case ${delay_cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 form)
  list(GET fields 1 level)
  list(GET fields 2 mode)
  list(GET fields 3 count)
  list(GET fields 4 same)
  list(GET fields 5 other)
  list(SUBLIST fields 6 -1 flags)
  list(FILTER flags EXCLUDE REGEX "^$")
  string(REPLACE ";" "|" flags "${flags}")
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" suffix "${flags}")
  string(REGEX REPLACE "^_|_$" "" suffix "${suffix}")
  set(name F${form}${level}.${mode})
  if(NOT count EQUAL 30000)
    string(APPEND name .n${count})
  endif()
  if(suffix)
    string(APPEND name .${suffix})
  endif()
  string(REPLACE "-" "" name "${name}")
  add_test(NAME devkit.delay.${name}
    COMMAND ${CMAKE_COMMAND} ${common} -DFIXTURES=${fixtures}/delays -DFORM=${form}
      -DLEVEL=${level} -DMODE=${mode} -DCOUNT=${count} -DSAME=${same} -DOTHER=${other}
      "-DFLAGS=${flags}" -DFOLDER=${work}/delay/${name} -P ${CMAKE_CURRENT_SOURCE_DIR}/delays.cmake)
endforeach()
