# Fails when a file of src includes a header of a layer above its own. The
# layers, from the top: the program (its command line, its files, its
# streams' conversion, its settings), the host's part that only the program
# may use (streams, threads, the process, files, the program's path), the
# library's interface, the conversions, the substitutes, the tables and
# codings, and the host's part that the library may use too (memory, a
# file's bytes). Each builds on those below it, so an include the other way
# would run the arrow backwards: the library's code cannot reach the
# program's host. The files at the top of src (the entry points) may include
# any.
#
# A layer is a path below src: a folder, or a folder below one. A file
# and an included header belong to the layer of the longest path they lie
# under; a folder of src in no layer fails the check, so a new folder is
# placed before it is used.
#
# Run as: cmake -DSOURCE_DIR=<the tree's src folder> -P check_layer_order.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layer_order.cmake needs -DSOURCE_DIR")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(layers program host/program library conversion substitutes mapping host)

# layer_of(PATH VAR): the index in `layers` of the layer PATH (relative to
# src) lies in, or -1.
function(layer_of path var)
  set(found -1)
  set(found_length 0)
  set(index 0)
  foreach(layer ${layers})
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${layer}/" AND length GREATER found_length)
      set(found ${index})
      set(found_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

set(faults 0)
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry})
    layer_of("${entry}/" index)
    if(index EQUAL -1)
      message(SEND_ERROR "src/${entry} is in no layer of cmake/check_layer_order.cmake")
      math(EXPR faults "${faults} + 1")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(file ${files})
  layer_of("${file}" own)
  if(own EQUAL -1)
    continue()
  endif()
  list(GET layers ${own} own_name)
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
    # Headers of src are reached from src, by their folder's name; one
    # reached past a folder with ".." hides its layer.
    if(target MATCHES "(^|/)\\.\\./")
      message(SEND_ERROR "src/${file} includes \"${target}\", past its folder with ..")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    layer_of("${target}" included)
    if(included GREATER -1 AND included LESS own)
      list(GET layers ${included} included_name)
      message(SEND_ERROR "src/${file} includes \"${target}\": ${included_name} is a layer above ${own_name}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults EQUAL 0)
  list(LENGTH files count)
  message(STATUS "${count} files of src include nothing from a layer above their own")
endif()
