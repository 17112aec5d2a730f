# Testing the Windows program from Linux: GoogleTest built for the target from
# Debian's sources (package googletest), and every test program run under wine
# through run_under_wine.sh, which skips (exit 77) when wine is missing.
set(TAVRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for the target")
if(NOT EXISTS ${TAVRIN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(WARNING "GoogleTest's sources are not in ${TAVRIN_GOOGLETEST_SOURCE}, so the tests are "
                  "not built: install the Debian package googletest, or set TAVRIN_GOOGLETEST_SOURCE")
  return()
endif()

# GoogleTest is not held to the project's warnings.
get_directory_property(tavrin_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAVRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tavrin_compile_options}")

# One wine prefix for the whole build tree, made by the first test that needs it.
set(TAVRIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    sh ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh ${TAVRIN_WINE_PREFIX})
