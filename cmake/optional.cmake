# vornakit_skip(WHAT WHY): an optional part cannot be built here.
# A developer machine goes on without it; CI (VORNAKIT_REQUIRE_ALL) stops.
function(vornakit_skip what why)
  if(VORNAKIT_REQUIRE_ALL)
    message(FATAL_ERROR "${what} is required but cannot be built: ${why}")
  else()
    message(WARNING "Skipping ${what}: ${why}")
    set_property(GLOBAL APPEND PROPERTY VORNAKIT_SKIPPED "${what}")
  endif()
endfunction()
