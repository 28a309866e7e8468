# Which folders of qelutil/ may include which: run with
#   cmake -DQELUTIL=<source>/qelutil -P folder_layers.cmake
# and it fails, naming the file and the line, when a header crosses the layers.
#
#   (the top)  switches, status, progress, files, Huffman coding: includes no subfolder
#   input/     the bytes of an input, series and lists, AVI layout: the top only
#   media/     films and sounds read through libav: input/
#   graphics/  picture readers and writers: input/, media/
#   sound/     sound readers and writers: input/, media/
#   films/     film writers with sound: graphics/ and sound/
# graphics/ and sound/ never include each other; what needs both is in films/.
cmake_minimum_required(VERSION 3.22)
if(NOT QELUTIL OR NOT IS_DIRECTORY "${QELUTIL}")
  message(FATAL_ERROR "QELUTIL must name the qelutil folder")
endif()

set(allowed_top "")
set(allowed_input "")
set(allowed_media "input")
set(allowed_graphics "input;media")
set(allowed_sound "input;media")
set(allowed_films "input;media;graphics;sound")
set(folders input media graphics sound films)

file(GLOB_RECURSE sources RELATIVE "${QELUTIL}" "${QELUTIL}/*.h" "${QELUTIL}/*.cpp")
set(faults "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+/" first "${source}")
  string(REPLACE "/" "" folder "${first}")
  if(folder STREQUAL "")
    set(folder top)
  endif()
  if(NOT folder STREQUAL "top" AND NOT folder IN_LIST folders)
    list(APPEND faults "${source}: the folder ${folder}/ has no place in the layers")
    continue()
  endif()
  file(STRINGS "${QELUTIL}/${source}" includes REGEX "^#include \"qelutil/[^/\"]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"qelutil/([^/\"]+)/.*" "\\1" target "${line}")
    if(target STREQUAL folder)
      continue()
    endif()
    if(NOT target IN_LIST allowed_${folder})
      list(APPEND faults "${source}: ${line} (${folder}/ may not include ${target}/)")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "qelutil folders included across their layers:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "qelutil folders: ${count} files keep to their layers")
