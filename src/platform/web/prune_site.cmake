# Deletes from SITE every file that is not one of FILES (names, comma-
# separated): the folder, which the zip and the offline copy are made of,
# then holds only what this build makes, and a file that an earlier build
# made and this one no longer does is not shipped. Run with cmake -P and
# -D SITE and FILES.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" FILES "${FILES}")
file(GLOB present LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
foreach(name ${present})
  if(NOT name IN_LIST FILES)
    message(STATUS "Removing ${name}, which this build no longer makes, from ${SITE}")
    file(REMOVE ${SITE}/${name})
  endif()
endforeach()
