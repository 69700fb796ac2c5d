# Fails when a file of src/host includes a header of another folder of src.
# The host layer is the bottom of the program: the layers above it (the
# tables, the substitutes, the conversions, the command line) build on it,
# so an include from there would run the arrow the wrong way.
# Run as: cmake -DSOURCE_DIR=<the tree's src folder> -P check_host_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_host_includes.cmake needs -DSOURCE_DIR")
endif()

# Every folder of src but host is a layer above it.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(upper_layers)
foreach(entry ${entries})
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry STREQUAL "host")
    list(APPEND upper_layers ${entry})
  endif()
endforeach()
list(JOIN upper_layers "|" upper_pattern)

file(GLOB_RECURSE host_files ${SOURCE_DIR}/host/*)
set(faults 0)
foreach(path ${host_files})
  file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
    # Quoted or not, a header of an upper layer is reached through its
    # folder's name, or past host's own folder with "..".
    if(target MATCHES "^(${upper_pattern})/" OR target MATCHES "(^|/)\\.\\./")
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${path})
      message(SEND_ERROR "src/${shown} includes \"${target}\", from a layer above src/host")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults EQUAL 0)
  list(LENGTH host_files count)
  message(STATUS "${count} files of src/host include nothing from above them")
endif()
