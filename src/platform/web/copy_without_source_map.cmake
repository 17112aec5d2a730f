# Copies the script INPUT to OUTPUT without its sourceMappingURL comment: the
# source map it names is not part of the site. Run with cmake -P.
file(READ ${INPUT} script)
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*" "" script "${script}")
file(WRITE ${OUTPUT} "${script}")
