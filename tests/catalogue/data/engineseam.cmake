# Only the store's SQLite backend speaks to the engine: no other source under
# catalogue/, common/ or maintenance/ includes its header, calls its C API or
# uses the backend's wrapper or headers. The maintenance tool's old-format import and
# table rebuild are SQLite-only by nature and live in files named for it.
# tests/ and bench/ are not checked: tests open the store file as an
# independent reader, and the benchmarks' raw floor is the C API on purpose.
#
#   cmake -DSOURCE_DIR=<repository> -P engineseam.cmake
set(allowed
  "^catalogue/data/sqlite/"
  "^maintenance/[^/]*sqlite[^/]*$")

find_package(Git QUIET)
set(files "")
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" ls-files -- catalogue common maintenance
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE rc
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  # A copy of the sources without git's records: every file there is the source.
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/catalogue/*" "${SOURCE_DIR}/common/*" "${SOURCE_DIR}/maintenance/*")
endif()

set(offending "")
foreach(f IN LISTS files)
  if(NOT f MATCHES "\\.(cpp|h)$" OR NOT EXISTS "${SOURCE_DIR}/${f}")
    continue()
  endif()
  set(ok FALSE)
  foreach(pattern IN LISTS allowed)
    if(f MATCHES "${pattern}")
      set(ok TRUE)
    endif()
  endforeach()
  if(ok)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" hits REGEX "sqlite3\\.h|sqlite3_|sqlite::|catalogue/data/sqlite[/.]")
  if(hits)
    list(GET hits 0 first)
    string(STRIP "${first}" first)
    list(APPEND offending "  ${f}: ${first}")
  endif()
endforeach()

if(offending)
  list(JOIN offending "\n" text)
  message(FATAL_ERROR "These files speak to SQLite outside its backend "
    "(catalogue/data/sqlite/, maintenance/*sqlite*):\n${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files checked: SQLite is reached through the store only.")
