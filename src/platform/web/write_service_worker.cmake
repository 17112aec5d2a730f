# Writes the service worker for the site in SITE: its cache is named after the
# version and a digest of the files it keeps, so that any change to them makes
# a new worker. Run with cmake -P and -D SOURCE, SITE, FILES (a list of names
# in SITE), OUTPUT and PROJECT_VERSION.
set(digests "")
set(quoted "'./'")
string(REPLACE "," ";" FILES "${FILES}")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  string(APPEND quoted ", '${file}'")
endforeach()
string(SHA256 whole "${digests}")
string(SUBSTRING ${whole} 0 16 TAVRIN_SITE_DIGEST)
set(TAVRIN_SITE_FILES ${quoted})
configure_file(${SOURCE} ${OUTPUT} @ONLY)
