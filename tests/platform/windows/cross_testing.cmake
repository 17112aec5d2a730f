# Testing the Windows program from Linux: every test program runs under wine
# through run_under_wine.sh, which skips (exit 77) when wine is missing. One
# wine prefix serves the whole build tree; the first test that needs it makes it.
set(TAVRIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    sh ${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh ${TAVRIN_WINE_PREFIX})
